/*
 * Finds the table entry for a vendor and product id by lower-casing both before comparing; nothing
 * is trimmed, so "ea60\n" matches no entry.
 */
#include "BoardIds.h"

#include <algorithm>
#include <cctype>

namespace driver {

namespace {

std::string Lower(std::string AText) {
  // The unsigned char parameter keeps tolower defined for bytes above 127.
  std::transform(AText.begin(), AText.end(), AText.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return AText;
}

}  // namespace

std::optional<TBoardId> FindBoardId(const std::string& AVendor, const std::string& AProduct) {
  const std::string vendor = Lower(AVendor), product = Lower(AProduct);
  for (const TBoardId& id : kBoardIds) {
    if (vendor == id.Vendor && product == id.Product) return id;
  }
  return std::nullopt;
}

}  // namespace driver
