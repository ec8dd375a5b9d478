// Fixture for tests over rows of the binding list: a fresh plug-in whose resolver is set but whose slots are all nil.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/binding_table.h"
#include "plugin_fixture.h"
#include "row_caller.h"
#include "standin/recording_services.h"

namespace zova_test {

// The rows of the list that satisfy `keep`, by index.
inline std::vector<size_t> RowsWhere(const std::function<bool(const zova::BindingRow&)>& keep) {
  std::vector<size_t> rows;
  for (size_t i = 0; i < zova::BindingRows().size(); ++i) {
    if (keep(zova::BindingRows()[i])) rows.push_back(i);
  }
  return rows;
}

inline const standin::rows::RowShape& ShapeOf(const zova::BindingRow& row) {
  return standin::rows::kShapes[static_cast<size_t>(&row - zova::BindingRows().data())];
}

inline bool IsKind(const zova::BindingRow& row, const char* kind) { return std::strcmp(row.kind, kind) == 0; }

// A test name that tells overloads apart: "r042_ZOVAGetPropValue".
inline std::string RowName(const ::testing::TestParamInfo<size_t>& info) {
  char index[8];
  std::snprintf(index, sizeof index, "r%03zu_", info.param);
  return index + std::string(zova::BindingRows()[info.param].name);
}

// The host answers no key at all until a test says so. The resolver is stored in gResolver directly rather than
// through the entry point, whose own registrations would bind "PluginRegisterMethod" and the version service.
class RowTest : public PluginTest, public ::testing::WithParamInterface<size_t> {
 protected:
  RowTest() {
    standin::ResetRecordedResults();
    host_.AnswerOnly({});
    if (plugin_) *static_cast<standin::Resolver*>(plugin_->Symbol("gResolver")) = standin::Host::resolver();
  }

  size_t Index() const { return GetParam(); }
  const zova::BindingRow& Row() const { return zova::BindingRows()[Index()]; }
  const standin::rows::RowShape& Shape() const { return standin::rows::kShapes[Index()]; }
  const char* Key() const { return Row().key; }

  Outcome Call(const std::vector<uint64_t>& arguments) {
    if (symbol_ == nullptr) symbol_ = Export<void*>(zova::Signature(Row()));
    if (symbol_ == nullptr) return {};
    return CallRow(Index(), symbol_, arguments);
  }

  void AnswerWithRecorder() { standin::AnswerWithRecorder(host_, Index()); }

  // The calls of this row's service, in order.
  std::vector<standin::ServiceCall> RowCalls() const {
    std::vector<standin::ServiceCall> calls;
    for (const auto& call : host_.calls()) {
      if (call.service == Key()) calls.push_back(call);
    }
    return calls;
  }

 private:
  void* symbol_ = nullptr;
};

}  // namespace zova_test
