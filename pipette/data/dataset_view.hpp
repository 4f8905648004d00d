// dataset_view.hpp: a dataset that the caller holds in its own form, read member by member.
//
// A binding whose records are a Python dict, a SQLite row or a structure of its own need not
// convert a whole record into a map before a pipe reads it: it hands Pipe::Evaluate (pipe.hpp) a
// DatasetView, which answers for the map the record stands for. The evaluation asks the view for
// what the pipe reads and for nothing else:
//   - a pipe that begins with `index:KEY` asks for the one member, find(KEY);
//   - a pipe whose first command reads the map whole (`tojson`, a caller's command that serves
//     maps), and the pipe without commands (whose result is the dataset), ask for whole();
//   - every other pipe (`static:...`, `isnull`, a command that maps do not serve) asks for
//     nothing: such a command reads the kind of the dataset, which is a map, and not its members.
// Only the first command ever reads the dataset; the ones after it read what it made.
//
//   class RowView : public DatasetView {  // a row of named columns, converted on demand
//    public:
//     const Value* find(std::string_view key) const override { ... }
//     std::vector<std::string> keys() const override { ... }
//   };
//   RowView row = ...;
//   Evaluation e = Compile("index:name | strtolower").pipe->Evaluate(row);
//
// Exactly the same result, error and warnings as Evaluate(view.whole()): for the view of a map M
// (find gives M's member, keys lists M's keys), those of Evaluate over M.
//
// Lifetimes and threads. The evaluation calls the view on the calling thread, during the call
// alone, and keeps nothing of it: the result is a value of its own, a copy of whatever the view
// gave that it keeps. What find returns must stay valid, and unchanged, until that Evaluate call
// returns. A view that several threads evaluate at once has its functions called at once, as
// const functions of a standard container are. The view's functions may throw (a binding's
// conversion that fails): the evaluation then fails at no command, std::bad_alloc with "out of
// memory", anything else with "unexpected exception: WHAT" and the exception itself kept in
// Evaluation::exception, for a binding to rethrow its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/value.hpp"
#include "pipette/tokenizer/export.hpp"

namespace pipette::data {

class PIPETTE_API DatasetView {
 public:
  virtual ~DatasetView();

  // The member of the map under `key`, or null when the map has no such key (a member whose
  // value is nil is found: a pointer to nil). See above for how long the pointer must live.
  [[nodiscard]] virtual const Value* find(std::string_view key) const = 0;

  // Every key of the map, each once, in any order; find gives a member for each.
  [[nodiscard]] virtual std::vector<std::string> keys() const = 0;

  // The whole map, for a command that reads it whole. By default a map with string keys
  // (Kind::Map) of each key that keys() lists and the member find gives for it (a key without
  // one is left out). A view that holds its map as a Value already returns that value instead
  // (a Map or an AnyMap with string keys: copying it shares it).
  [[nodiscard]] virtual Value whole() const;

 protected:
  DatasetView() = default;
  DatasetView(const DatasetView&) = default;
  DatasetView& operator=(const DatasetView&) = default;
};

}  // namespace pipette::data
