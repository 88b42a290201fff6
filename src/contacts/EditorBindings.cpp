/*
 * Records editor-and-field pairs and binds them all to one dataset or unbinds them together;
 * editors are held weakly, so destroyed ones are skipped.
 */
#include "EditorBindings.h"

#include "controls/BoundEditor.h"

namespace contacts {

void EditorBindings::add(controls::BoundEditor *editor, const QString &field)
{
    bindings_.push_back({editor, field});
}

void EditorBindings::bindTo(data::Dataset *dataset) const
{
    for (const Binding &binding : bindings_) {
        // A destroyed editor's pointer reads as null here, and an editor already on `dataset` is
        // skipped.
        if (!binding.editor || binding.editor->dataset() == dataset)
            continue;
        if (dataset)
            binding.editor->bind(dataset, binding.field);
        else
            binding.editor->unbind();
    }
}

std::vector<controls::BoundEditor *> EditorBindings::editors() const
{
    std::vector<controls::BoundEditor *> alive;
    for (const Binding &binding : bindings_)
        if (binding.editor)
            alive.push_back(binding.editor);
    return alive;
}

} // namespace contacts
