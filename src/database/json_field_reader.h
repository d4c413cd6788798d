#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/name_list.h"

namespace zelbus {

// The files the tool reads as JSON keep their keys in the order written.
using OrderedJson = nlohmann::ordered_json;

// Reads one JSON object into a record, naming the field at fault in every error: each failure
// is a DatabaseError "where : what", where is the field's path ("Instruments[0].Spies[1].ID").
class JsonFieldReader {
 public:
  JsonFieldReader(const OrderedJson& object, std::string where);

  // Every field of the object must have been asked for.
  void finish() const;

  template <typename Integer>
  void integer(const char* key, Integer& field,
               std::int64_t low = std::numeric_limits<Integer>::min(),
               std::int64_t high = std::numeric_limits<Integer>::max()) {
    if (const OrderedJson* value = find(key))
      field = static_cast<Integer>(integerIn(*value, at(key), low, high));
  }

  // A field without which the record would silently mean another thing.
  template <typename Integer>
  void requiredInteger(const char* key, Integer& field, std::int64_t low, std::int64_t high) {
    require(key);
    integer(key, field, low, high);
  }

  // One of a few values.
  void integerAmong(const char* key, std::int32_t& field, std::span<const std::int32_t> allowed);
  void boolean(const char* key, bool& field);
  // A text, or a list of lines joined by CR LF, turned into Windows-1252.
  void text(const char* key, std::string& field);
  // `longest`: the most characters a text may have.
  void names(const char* key, NameList& field,
             std::size_t longest = std::numeric_limits<std::size_t>::max());
  void picture(const char* key, std::vector<std::uint8_t>& field);

  // The array under `key`, each item given to `read` with its place.
  template <typename Read>
  void array(const char* key, Read read) {
    const OrderedJson* value = find(key);
    if (!value) return;
    if (!value->is_array()) fail(at(key), expectedList());
    for (std::size_t i = 0; i < value->size(); ++i)
      read((*value)[i], at(key) + "[" + std::to_string(i) + "]");
  }

  // Fails unless the object has `key`.
  void require(const char* key) const;
  // The value of a required field, for a caller that reads it itself.
  const OrderedJson& required(const char* key);
  // The path of a field of this object.
  std::string at(std::string_view key) const;

  [[noreturn]] static void fail(const std::string& where, std::string_view what);
  static std::int64_t integerIn(const OrderedJson& value, const std::string& where,
                                std::int64_t low, std::int64_t high);
  static std::string textFrom(const OrderedJson& value, const std::string& where);

 private:
  static const char* expectedList();
  const OrderedJson* find(const char* key);

  const OrderedJson& object_;
  std::string where_;
  std::vector<std::string> known_;
  std::vector<std::string> asked_;
};

// Refuses a key given twice in one object, which the parser would settle silently by keeping the
// last one; follows the parse to name the key by its path. A parser callback.
class JsonDuplicateKeyCheck {
 public:
  bool operator()(int depth, OrderedJson::parse_event_t event, OrderedJson& parsed);

 private:
  struct Level {
    explicit Level(bool isObject) : object(isObject) {}
    bool object;
    std::set<std::string> keys;
    std::string key;
    std::size_t index = 0;
  };

  void valueDone();
  std::string path() const;

  std::vector<Level> levels_;
};

// A JSON document parsed with the duplicate-key check; DatabaseError "JSON incorrect : ..." for
// a syntax error, a number too large for a double or a key given twice.
OrderedJson ParseCheckedJson(std::string_view json);

}  // namespace zelbus
