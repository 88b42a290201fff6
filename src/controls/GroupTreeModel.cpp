// The group tree's nodes. Invariant: every node's `row` is its place in its parent's
// `children`, and an index's internal pointer is the node it names.
#include "GroupTreeModel.h"

namespace controls {

struct GroupTreeModel::Node {
    QString text;
    qint64 groupId = 0;
    int imageIndex = -1;
    Node *parent = nullptr; // null only for the invisible root
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;

    Node() = default;
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;
    // Frees the subtree level by level, so a long chain of groups needs no call frame
    // per level.
    ~Node()
    {
        std::vector<std::unique_ptr<Node>> pending = std::move(children);
        while (!pending.empty()) {
            std::unique_ptr<Node> node = std::move(pending.back());
            pending.pop_back();
            for (std::unique_ptr<Node> &child : node->children)
                pending.push_back(std::move(child));
            node->children.clear();
        }
    }
};

GroupTreeModel::Resetting::Resetting(GroupTreeModel &model)
    : model_(model)
{
    model_.beginResetModel();
    model_.root_->children.clear();
    model_.resetting_ = true;
}

GroupTreeModel::Resetting::~Resetting()
{
    model_.resetting_ = false;
    model_.endResetModel();
}

GroupTreeModel::GroupTreeModel(QObject *parent)
    : QAbstractItemModel(parent), root_(std::make_unique<Node>())
{
}

GroupTreeModel::~GroupTreeModel() = default;

GroupTreeModel::Node *GroupTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : root_.get();
}

QModelIndex GroupTreeModel::addNode(const QModelIndex &parent, const QString &text, qint64 groupId, int imageIndex)
{
    Node *const above = nodeOf(parent);
    const int row = int(above->children.size());
    auto node = std::make_unique<Node>();
    node->text = text;
    node->groupId = groupId;
    node->imageIndex = imageIndex;
    node->parent = above;
    node->row = row;
    Node *const added = node.get();
    if (!resetting_)
        beginInsertRows(parent, row, row);
    above->children.push_back(std::move(node));
    if (!resetting_)
        endInsertRows();
    return createIndex(row, 0, added);
}

QModelIndex GroupTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *const above = nodeOf(parent);
    if (column != 0 || row < 0 || row >= int(above->children.size()))
        return {};
    return createIndex(row, 0, above->children[size_t(row)].get());
}

QModelIndex GroupTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    Node *const above = nodeOf(child)->parent;
    return above == root_.get() ? QModelIndex() : createIndex(above->row, 0, above);
}

int GroupTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int GroupTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool GroupTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant GroupTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *const node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->text;
    case GroupIdRole:
        return node->groupId;
    case ImageIndexRole:
        return node->imageIndex;
    default:
        return {};
    }
}

bool GroupTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    Node *const node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        node->text = value.toString();
        break;
    case GroupIdRole:
        node->groupId = value.toLongLong();
        break;
    case ImageIndexRole:
        node->imageIndex = value.toInt();
        break;
    default:
        return false;
    }
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags GroupTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A leaf says so until a child is added: the view then neither walks into it nor
    // keeps it as an expanded node, which is most of what expanding a large tree costs.
    const Qt::ItemFlags leaf = nodeOf(index)->children.empty() ? Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | leaf;
}

bool GroupTreeModel::removeRows(int row, int count, const QModelIndex &parent)
{
    Node *const above = nodeOf(parent);
    if (row < 0 || count <= 0 || row + count > int(above->children.size()))
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    const auto first = above->children.begin() + row;
    above->children.erase(first, first + count);
    for (size_t i = size_t(row); i < above->children.size(); ++i)
        above->children[i]->row = int(i);
    endRemoveRows();
    return true;
}

} // namespace controls
