// The group tree's nodes. Invariant: every node's `row` is its place in its parent's
// `children`, and an index's internal pointer is the node it names.
#include "GroupTreeModel.h"

#include <deque>

namespace controls {

struct GroupTreeModel::Node {
    QString text;
    qint64 groupId = 0;
    int imageIndex = -1;
    Node *parent = nullptr; // null only for the invisible root
    int row = 0;
    std::vector<Node *> children;
};

// Nodes are never moved once stored (a deque keeps addresses), so an index's pointer
// stays good while its row exists. A removed subtree stays stored, unreachable, until
// the next rebuild drops every node; it is small beside the tree it came from.
struct GroupTreeModel::Nodes {
    Node root;
    std::deque<Node> stored;

    void clear()
    {
        root.children.clear();
        stored.clear();
    }
};

GroupTreeModel::Resetting::Resetting(GroupTreeModel &model)
    : model_(model)
{
    model_.beginResetModel();
    model_.nodes_->clear();
    model_.resetting_ = true;
}

GroupTreeModel::Resetting::~Resetting()
{
    model_.resetting_ = false;
    model_.endResetModel();
}

GroupTreeModel::GroupTreeModel(QObject *parent)
    : QAbstractItemModel(parent), nodes_(std::make_unique<Nodes>())
{
}

GroupTreeModel::~GroupTreeModel() = default;

GroupTreeModel::Node *GroupTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : &nodes_->root;
}

QModelIndex GroupTreeModel::addNode(const QModelIndex &parent, const QString &text, qint64 groupId, int imageIndex)
{
    Node *const above = nodeOf(parent);
    const int row = int(above->children.size());
    if (!resetting_)
        beginInsertRows(parent, row, row);
    Node *const added = &nodes_->stored.emplace_back();
    added->text = text;
    added->groupId = groupId;
    added->imageIndex = imageIndex;
    added->parent = above;
    added->row = row;
    above->children.push_back(added);
    if (!resetting_)
        endInsertRows();
    return createIndex(row, 0, added);
}

QModelIndex GroupTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *const above = nodeOf(parent);
    if (column != 0 || row < 0 || row >= int(above->children.size()))
        return {};
    return createIndex(row, 0, above->children[size_t(row)]);
}

QModelIndex GroupTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    Node *const above = nodeOf(child)->parent;
    return above == &nodes_->root ? QModelIndex() : createIndex(above->row, 0, above);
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
