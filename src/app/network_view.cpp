/*
 * Mirrors a NetworkTree in a one-column tree widget, one item per TreeNode. Each item stores its
 * node's address, and items_ maps each node back to its item. rebuild discards every item and
 * creates them again from the tree, then reopens the nodes whose keys are in expanded_ and
 * reselects the node whose key is selectedKey_. Keys are remembered rather than pointers because
 * the nodes may be new after a rebuild. The rebuilding_ flag keeps the signals raised while
 * clearing and refilling from changing those memories. decorate draws a node's caption, colour and
 * icon from the tree's look of it.
 */
#include "app/network_view.h"

#include <QBrush>
#include <QPalette>

#include "app/node_icons.h"

namespace maintix {

using zelbus::session::TreeNode;

namespace {

// Item data under this role holds a TreeNode address as void*, which nodeOf casts back, so an
// item's pointer is only as valid as the node it was made from.
constexpr int kNodeRole = Qt::UserRole;

}  // namespace

NetworkView::NetworkView(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("TVNodes");
  setAccessibleName(tr("Réseau"));
  setHeaderHidden(true);
  setColumnCount(1);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectRows);
  setUniformRowHeights(true);
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // Only the user's opening and closing of nodes is remembered; expansions made during rebuild
    // are skipped.
    if (const TreeNode* node = nodeOf(item); node && !rebuilding_) expanded_.insert(node->key());
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (const TreeNode* node = nodeOf(item); node && !rebuilding_) expanded_.erase(node->key());
  });
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
            // clear() during rebuild leaves no item current; without this guard selectedKey_ would
            // be wiped and the selection could not be found again.
            if (rebuilding_) return;
            const TreeNode* node = nodeOf(current);
            selectedKey_ = node ? node->key() : std::string();
            Q_EMIT nodeSelected(nodeOf(current));
          });
}

void NetworkView::setTree(zelbus::session::NetworkTree* tree, const NodeIcons* icons) {
  tree_ = tree;
  icons_ = icons;
  // A new tree starts with nothing opened or selected, and firstBuild_ lets rebuild open its
  // roots.
  expanded_.clear();
  selectedKey_.clear();
  firstBuild_ = true;
  if (icons_) setIconSize(icons_->iconSize());
  rebuild();
}

TreeNode* NetworkView::nodeOf(const QTreeWidgetItem* item) const {
  return item ? static_cast<TreeNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* NetworkView::itemOf(const TreeNode& node) const {
  const auto found = items_.find(&node);
  return found == items_.end() ? nullptr : found->second;
}

QTreeWidgetItem* NetworkView::itemOfKey(const std::string& key) const {
  // An empty key means no selection and never matches; otherwise every shown node is searched in
  // turn.
  if (key.empty()) return nullptr;
  for (const auto& [node, item] : items_)
    if (node->key() == key) return item;
  return nullptr;
}

TreeNode* NetworkView::selectedNode() const {
  return nodeOf(currentItem());
}

void NetworkView::rebuild() {
  rebuilding_ = true;
  setUpdatesEnabled(false);
  clear();
  items_.clear();
  if (tree_)
    for (const auto& root : tree_->roots()) addItems(*root, nullptr);
  // Roots are opened only once the tree has nodes, so an empty first build leaves firstBuild_ set
  // for a later one.
  if (firstBuild_ && tree_ && !tree_->empty()) {
    firstBuild_ = false;
    for (const auto& root : tree_->roots()) expanded_.insert(root->key());
  }
  QTreeWidgetItem* current = nullptr;
  for (const auto& [node, item] : items_) {
    if (expanded_.contains(node->key())) item->setExpanded(true);
    if (!selectedKey_.empty() && node->key() == selectedKey_) current = item;
  }
  // When the selected node is gone, current stays null, but selectedKey_ survives because
  // rebuilding_ is still set, so the node is selected again if a later rebuild brings it back.
  setCurrentItem(current);
  setUpdatesEnabled(true);
  rebuilding_ = false;
  // The selection's node is a new one, or gone: the window takes it again.
  Q_EMIT nodeSelected(selectedNode());
}

void NetworkView::addItems(TreeNode& node, QTreeWidgetItem* parent) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(&node)));
  items_[&node] = item;
  decorate(item, node);
  // Children are added depth first after their parent, so the widget's order follows the tree's.
  for (const auto& child : node.children) addItems(*child, item);
}

void NetworkView::decorate(QTreeWidgetItem* item, const TreeNode& node) const {
  const zelbus::session::NodeLook look = tree_->look(node);
  item->setText(0, QString::fromStdString(look.caption));
  // Beta takes precedence over newer firmware; with neither, the foreground is cleared so that an
  // item redrawn by updateCaption returns to the default text colour.
  if (look.beta)
    item->setForeground(0, QBrush(Qt::red));
  else if (look.newerFirmware)
    item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
  else
    item->setData(0, Qt::ForegroundRole, QVariant());
  // Without icons only text is shown.
  if (icons_) item->setIcon(0, icons_->icon(node.image, node.overlay, look.state));
}

void NetworkView::updateCaption(const TreeNode& node) {
  if (QTreeWidgetItem* item = itemOf(node)) decorate(item, node);
}

void NetworkView::redecorate() {
  for (const auto& [node, item] : items_) decorate(item, *node);
}

}  // namespace maintix
