// The nodes of a group tree as an item model of one column: each node has a text, its
// group's id and an image index into the four tree pictures. Nodes are kept in a tree
// of their own, each knowing its parent and its row, so index() and parent() are
// constant time and a tree of any size is walked without searching. A rebuild adds
// every node inside one model reset, so a view takes them in at once; the nodes live
// in one store that grows in blocks, so a large tree costs few allocations.
#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <memory>
#include <vector>

namespace controls {

class GroupTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    // Where a node keeps its group id and image index (beside its text, so an edit of
    // the text leaves them alone).
    enum NodeRole { GroupIdRole = Qt::UserRole + 1, ImageIndexRole };

    explicit GroupTreeModel(QObject *parent = nullptr);
    ~GroupTreeModel() override;

    // Adds a node as the last child of `parent` (at the top level when it is invalid)
    // and returns it; inside rebuild() without telling the views row by row.
    QModelIndex addNode(const QModelIndex &parent, const QString &text, qint64 groupId, int imageIndex);
    // Replaces every node by those `addNodes` adds, in one reset. When it throws, the
    // nodes added until then stay and the error goes on to the caller.
    template <typename AddNodes>
    void rebuild(AddNodes &&addNodes)
    {
        const Resetting resetting(*this);
        addNodes();
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Takes the text (display or edit role), the group id or the image index.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

private:
    struct Node;
    // Opens a model reset that drops every node; closes it also when the rebuild throws.
    class Resetting {
    public:
        explicit Resetting(GroupTreeModel &model);
        ~Resetting();
        Resetting(const Resetting &) = delete;
        Resetting &operator=(const Resetting &) = delete;

    private:
        GroupTreeModel &model_;
    };

    Node *nodeOf(const QModelIndex &index) const; // the invisible root for an invalid index

    struct Nodes;
    std::unique_ptr<Nodes> nodes_; // the invisible root and the storage of every node
    bool resetting_ = false;     // inside rebuild(): rows are added without notice
};

} // namespace controls
