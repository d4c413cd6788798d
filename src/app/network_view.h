#pragma once

#include <QTreeWidget>
#include <set>
#include <string>
#include <unordered_map>

#include "session/network_tree.h"

namespace maintix {

class NodeIcons;

// The network tree (TVNodes): shows a session's tree of nodes with their pictures, looks and
// live captions, and remembers which nodes the user opened while the tree is rebuilt.
class NetworkView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit NetworkView(QWidget* parent = nullptr);

  // Shows `tree` with the pictures of `icons`; nullptr shows nothing. A new tree opens its
  // top-level nodes at its first build, so that the values show at once.
  void setTree(zelbus::session::NetworkTree* tree, const NodeIcons* icons);
  zelbus::session::TreeNode* selectedNode() const;
  zelbus::session::TreeNode* nodeOf(const QTreeWidgetItem* item) const;
  QTreeWidgetItem* itemOf(const zelbus::session::TreeNode& node) const;
  // The item of the node with this key (TreeNode::key), if the tree still has one.
  QTreeWidgetItem* itemOfKey(const std::string& key) const;
  // Takes the tree's nodes again, keeping the opened nodes and the selection.
  void rebuild();
  void updateCaption(const zelbus::session::TreeNode& node);
  // Draws every node again (pictures, looks): after the database or the language changed.
  void redecorate();

 Q_SIGNALS:
  // The selection moved to `node` (nullptr: none).
  void nodeSelected(zelbus::session::TreeNode* node);

 private:
  void addItems(zelbus::session::TreeNode& node, QTreeWidgetItem* parent);
  void decorate(QTreeWidgetItem* item, const zelbus::session::TreeNode& node) const;

  zelbus::session::NetworkTree* tree_ = nullptr;
  const NodeIcons* icons_ = nullptr;
  std::unordered_map<const zelbus::session::TreeNode*, QTreeWidgetItem*> items_;
  std::set<std::string> expanded_;
  // The user's selection, found again when its node comes back after the tree was emptied.
  std::string selectedKey_;
  bool firstBuild_ = true;
  bool rebuilding_ = false;
};

}  // namespace maintix
