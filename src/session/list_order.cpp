/*
 * Checks, inverts and recognises list orders, where order[new index] = old index. IsOrderOf
 * validates an order, while InverseOrder and ApplyOrder expect to be given one.
 */
#include "session/list_order.h"

namespace zelbus::session {

bool IsOrderOf(const std::vector<int>& order, std::size_t size) {
  if (order.size() != size) return false;
  std::vector<bool> seen(size, false);
  // A negative, too large or repeated old index fails. With the sizes already equal, having no
  // repeats means every index 0..size-1 appears.
  for (const int old : order) {
    if (old < 0 || static_cast<std::size_t>(old) >= size || seen[static_cast<std::size_t>(old)])
      return false;
    seen[static_cast<std::size_t>(old)] = true;
  }
  return true;
}

bool IsIdentityOrder(const std::vector<int>& order) {
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] != static_cast<int>(i)) return false;
  return true;
}

std::vector<int> InverseOrder(const std::vector<int>& order) {
  std::vector<int> inverse(order.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    inverse[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
  return inverse;
}

}  // namespace zelbus::session
