// dataset_view.cpp: what a dataset view does unless the caller's view does it its own way.
#include "pipette/data/dataset_view.hpp"

#include <utility>

namespace pipette::data {

DatasetView::~DatasetView() = default;

Value DatasetView::whole() const {
  Map map;
  for (std::string& key : keys()) {
    if (const Value* member = find(key); member != nullptr) map.emplace(std::move(key), *member);
  }
  return Value(std::move(map));
}

}  // namespace pipette::data
