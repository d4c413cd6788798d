/*
 * Reads one JSON object into a record field by field. Each accessor looks its key up through find,
 * which marks the key as asked. An absent optional key leaves the target field as it was. finish
 * then fails on any key never asked, and nested objects get their own reader carrying the longer
 * path. ParseCheckedJson parses with JsonDuplicateKeyCheck, which keeps one level per open object
 * or array so it can name a repeated key by its full path.
 */
#include "database/json_field_reader.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sodium.h>

#include <algorithm>

#include "database/zelbus_db.h"
#include "platform/text_1252.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

JsonFieldReader::JsonFieldReader(const OrderedJson& object, std::string where)
    : object_(object), where_(std::move(where)) {
  if (!object_.is_object()) fail(where_, ZT("objet attendu"));
  // The keys are taken up front so that finish can compare them with the ones asked.
  for (const auto& item : object_.items()) known_.push_back(item.key());
}

void JsonFieldReader::finish() const {
  // Must run after every read of this object: a key counts as asked even if it was looked up and
  // absent.
  for (const std::string& key : known_)
    if (std::find(asked_.begin(), asked_.end(), key) == asked_.end())
      fail(at(key), ZT("champ inconnu"));
}

void JsonFieldReader::require(const char* key) const {
  if (!object_.contains(key)) fail(at(key), ZT("champ manquant"));
}

const OrderedJson& JsonFieldReader::required(const char* key) {
  require(key);
  // require succeeds first, so the lookup cannot be null; find also marks the key as asked.
  return *find(key);
}

void JsonFieldReader::integerAmong(const char* key, std::int32_t& field,
                                   std::span<const std::int32_t> allowed) {
  const OrderedJson* value = find(key);
  if (!value) return;
  // Range-checked to int32 before the match. With allowed {1, 2}, a 3 fails with "valeur autre que
  // 1, 2".
  const std::int64_t number = integerIn(*value, at(key), std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max());
  if (std::find(allowed.begin(), allowed.end(), number) == allowed.end())
    fail(at(key), fmt::format(fmt::runtime(ZT("valeur autre que {}")), fmt::join(allowed, ", ")));
  field = static_cast<std::int32_t>(number);
}

void JsonFieldReader::boolean(const char* key, bool& field) {
  if (const OrderedJson* value = find(key)) {
    if (!value->is_boolean()) fail(at(key), ZT("booléen attendu"));
    field = value->get<bool>();
  }
}

void JsonFieldReader::text(const char* key, std::string& field) {
  if (const OrderedJson* value = find(key)) field = textFrom(*value, at(key));
}

void JsonFieldReader::names(const char* key, NameList& field, std::size_t longest) {
  const OrderedJson* value = find(key);
  if (!value) return;
  if (!value->is_array()) fail(at(key), expectedList());
  // Cleared only when the key is present; then each array item becomes one entry, in order.
  field.clear();
  for (std::size_t i = 0; i < value->size(); ++i) {
    // Each entry gets its own reader, so an unknown field inside it fails with a path such as
    // Names[0].Extra.
    JsonFieldReader entry((*value)[i], fmt::format("{}[{}]", at(key), i));
    NameEntry name;
    entry.text("Text", name.Text);
    // The size is taken after conversion to Windows-1252, one byte per character, so it counts
    // characters.
    if (name.Text.size() > longest)
      fail(fmt::format("{}[{}].Text", at(key), i),
           fmt::format(fmt::runtime(ZT("texte de plus de {} caractères")), longest));
    entry.integer("Language", name.Language);
    entry.finish();
    field.push_back(std::move(name));
  }
}

void JsonFieldReader::picture(const char* key, std::vector<std::uint8_t>& field) {
  const OrderedJson* value = find(key);
  if (!value) return;
  if (!value->is_string()) fail(at(key), ZT("texte base64 attendu"));
  const std::string& encoded = value->get_ref<const std::string&>();
  // Three bytes per four characters plus three spare: an 8-character input gets a 9-byte buffer.
  // The final size comes from length.
  std::vector<std::uint8_t> bytes(encoded.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // Spaces, CR and LF are skipped, so the text may be wrapped over lines.
  if (sodium_base642bin(bytes.data(), bytes.size(), encoded.data(), encoded.size(), " \r\n",
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    fail(at(key), ZT("base64 incorrect"));
  bytes.resize(length);
  field = std::move(bytes);
}

void JsonFieldReader::fail(const std::string& where, std::string_view what) {
  // An empty path, the top level, is named "base".
  throw DatabaseError(
      fmt::format(fmt::runtime(ZT("{} : {}")), where.empty() ? ZT("base") : where, what));
}

std::int64_t JsonFieldReader::integerIn(const OrderedJson& value, const std::string& where,
                                        std::int64_t low, std::int64_t high) {
  if (!value.is_number_integer()) fail(where, ZT("entier attendu"));
  // Checked before get<int64_t>, because an unsigned value above INT64_MAX would wrap:
  // 18446744073709551615 would read as -1 and could pass the low bound.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high))
    fail(where, fmt::format(fmt::runtime(ZT("valeur hors de {}..{}")), low, high));
  const std::int64_t number = value.get<std::int64_t>();
  if (number < low || number > high)
    fail(where, fmt::format(fmt::runtime(ZT("valeur hors de {}..{}")), low, high));
  return number;
}

std::string JsonFieldReader::textFrom(const OrderedJson& value, const std::string& where) {
  std::string utf8;
  if (value.is_string()) {
    utf8 = value.get<std::string>();
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_string()) fail(fmt::format("{}[{}]", where, i), ZT("texte attendu"));
      // Lines are joined with CR LF: ["a", "b"] gives "a\r\nb".
      if (i > 0) utf8 += kLineBreak;
      utf8 += value[i].get_ref<const std::string&>();
    }
  } else {
    fail(where, ZT("texte ou liste de lignes attendu"));
  }
  std::string text = text1252::fromUtf8(utf8);
  // The round trip has to give back the same UTF-8, so a character outside Windows-1252 fails
  // instead of being silently replaced.
  if (text1252::toUtf8(text) != utf8) fail(where, ZT("caractère absent du jeu Windows-1252"));
  return text;
}

std::string JsonFieldReader::at(std::string_view key) const {
  // Where "Instruments[0]" and key "ID" give "Instruments[0].ID"; at the top level the key stands
  // alone.
  return where_.empty() ? std::string(key) : fmt::format("{}.{}", where_, key);
}

const char* JsonFieldReader::expectedList() {
  return ZT("liste attendue");
}

const OrderedJson* JsonFieldReader::find(const char* key) {
  // Recorded before the lookup, so an absent optional field still satisfies finish.
  asked_.emplace_back(key);
  const auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

bool JsonDuplicateKeyCheck::operator()(int /*depth*/, OrderedJson::parse_event_t event,
                                       OrderedJson& parsed) {
  switch (event) {
    case OrderedJson::parse_event_t::object_start: levels_.emplace_back(true); break;
    case OrderedJson::parse_event_t::array_start: levels_.emplace_back(false); break;
    case OrderedJson::parse_event_t::key: {
      Level& level = levels_.back();
      level.key = parsed.get<std::string>();
      // Each object level has its own key set, so one key in sibling objects is allowed.
      if (!level.keys.insert(level.key).second)
        JsonFieldReader::fail(path(), ZT("champ en double"));
      break;
    }
    case OrderedJson::parse_event_t::object_end:
    case OrderedJson::parse_event_t::array_end:
      // The closed container is popped and then counted as one item of the array around it, if
      // there is one.
      levels_.pop_back();
      valueDone();
      break;
    case OrderedJson::parse_event_t::value: valueDone(); break;
  }
  return true;
}

void JsonDuplicateKeyCheck::valueDone() {
  // Only arrays count their items; the index is that of the next element. In {"A":[{"x":1,"x":2}]}
  // the second x is reported as A[0].x.
  if (!levels_.empty() && !levels_.back().object) ++levels_.back().index;
}

std::string JsonDuplicateKeyCheck::path() const {
  std::string where;
  for (const Level& level : levels_) {
    if (!level.object)
      where += fmt::format("[{}]", level.index);
    else
      where += where.empty() ? level.key : "." + level.key;
  }
  return where;
}

OrderedJson ParseCheckedJson(std::string_view json) {
  try {
    JsonDuplicateKeyCheck duplicates;
    // std::ref keeps one callback state for the whole parse. The DatabaseError thrown from the
    // callback is not a json exception, so it passes through the catch unchanged.
    return OrderedJson::parse(json, std::ref(duplicates));
  } catch (const OrderedJson::exception& e) {  // syntax, and numbers too large for a double
    throw DatabaseError(fmt::format(fmt::runtime(ZT("JSON incorrect : {}")), e.what()));
  }
}

}  // namespace zelbus
