#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace zelbus::session {

// A new order of a list: order[new index] = old index.

// Whether `order` names each of 0..size-1 once.
bool IsOrderOf(const std::vector<int>& order, std::size_t size);
bool IsIdentityOrder(const std::vector<int>& order);
// The order that brings the reordered list back.
std::vector<int> InverseOrder(const std::vector<int>& order);

// `order` must be an order of the items.
template <typename Item>
void ApplyOrder(std::vector<Item>& items, const std::vector<int>& order) {
  std::vector<Item> reordered;
  reordered.reserve(items.size());
  for (const int old : order) reordered.push_back(std::move(items[static_cast<std::size_t>(old)]));
  items = std::move(reordered);
}

}  // namespace zelbus::session
