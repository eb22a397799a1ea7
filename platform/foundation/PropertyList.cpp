// Property-list codec over libplist: bytes <-> Value.
#include <plist/plist.h>

#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>

#include "NSDictionary.h"

namespace foundation::plist {

namespace {

// Lets NodePtr hand a libplist node tree back to plist_free when the owning pointer goes away,
// including on the early returns in parse and toXML.
struct NodeDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};
using NodePtr = std::unique_ptr<void, NodeDeleter>;

// Seconds between the Unix epoch and the property-list date epoch (2001-01-01 UTC).
constexpr std::int64_t kPlistEpoch = 978307200;

// A date as ISO-8601 text in UTC ("2001-01-01T00:00:00Z"): Value has no date kind.
std::string dateText(plist_t node) {
  // The date node holds seconds since the property-list epoch, so sec = 86400 gives t = 978394000
  // and the text "2001-01-02T00:00:00Z"; the microseconds are read but the text keeps whole
  // seconds only.
  int32_t sec = 0;
  int32_t usec = 0;
  plist_get_date_val(node, &sec, &usec);
  const std::time_t t = static_cast<std::time_t>(kPlistEpoch + sec);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Converts one node and all its children. A kind not handled below, or any child that fails, makes
// the whole result none, so parse, and with it a defaults file at load, rejects the document
// instead of keeping part of it.
std::optional<Value> toValue(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      // Integers are stored as 64-bit patterns; negative ones come back two's complement.
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      // toNode writes an int64 as its uint64 bit pattern, so -1 is stored as 0xFFFFFFFFFFFFFFFF
      // and comes back as -1 through the int64 cast.
      return Value(static_cast<long>(static_cast<std::int64_t>(u)));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING: {
      uint64_t length = 0;
      const char* s = plist_get_string_ptr(node, &length);
      return Value(std::string(s ? s : "", s ? length : 0));
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* d = plist_get_data_ptr(node, &length);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(d);
      return Value(Data(bytes, bytes + (d ? length : 0)));
    }
    case PLIST_DATE:
      // Dates become strings, so a value read from a date is written back by toXML as a string
      // node.
      return Value(dateText(node));
    case PLIST_UID: {
      uint64_t uid = 0;
      plist_get_uid_val(node, &uid);
      return Value(static_cast<long>(uid));
    }
    case PLIST_ARRAY: {
      Array array;
      const uint32_t n = plist_array_get_size(node);
      array.reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        auto element = toValue(plist_array_get_item(node, i));
        if (!element) return std::nullopt;
        array.push_back(std::move(*element));
      }
      return Value(std::move(array));
    }
    case PLIST_DICT: {
      Dictionary dictionary;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      bool ok = true;
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        // A null item marks the end of the dictionary; the key is freed on this path too.
        if (!item) {
          free(key);
          break;
        }
        auto value = toValue(item);
        // A child that fails to convert, or a missing key, clears ok and stops the walk after the
        // key is freed.
        if (value && key) dictionary.insert_or_assign(key, std::move(*value));
        else ok = false;
        free(key);
        if (!ok) break;
      }
      free(it);
      if (!ok) return std::nullopt;
      return Value(std::move(dictionary));
    }
    default:
      return std::nullopt;
  }
}

// Builds a libplist node tree from a Value. The caller owns the root, and each child node is
// handed to its array or dictionary parent as it is made.
plist_t toNode(const Value& value) {
  struct Maker {
    plist_t operator()(bool b) const { return plist_new_bool(b ? 1 : 0); }
    plist_t operator()(std::int64_t i) const { return plist_new_uint(static_cast<uint64_t>(i)); }
    plist_t operator()(double d) const { return plist_new_real(d); }
    plist_t operator()(const std::string& s) const { return plist_new_string(s.c_str()); }
    plist_t operator()(const Data& d) const {
      return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    plist_t operator()(const Array& a) const {
      plist_t node = plist_new_array();
      for (const auto& element : a) plist_array_append_item(node, toNode(element));
      return node;
    }
    plist_t operator()(const Dictionary& d) const {
      plist_t node = plist_new_dict();
      for (const auto& [key, element] : d) plist_dict_set_item(node, key.c_str(), toNode(element));
      return node;
    }
  };
  return std::visit(Maker{}, value.storage());
}

}  // namespace

std::optional<Value> parse(const std::string& bytes) {
  // Empty input, and input longer than a uint32_t length can express, are rejected before libplist
  // sees them.
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  const auto length = static_cast<uint32_t>(bytes.size());
  plist_t raw = nullptr;
  // The format is detected from the bytes: binary when plist_is_binary says so, else XML. A failed
  // parse leaves raw null, which the check below turns into none.
  if (plist_is_binary(bytes.data(), length)) plist_from_bin(bytes.data(), length, &raw);
  else plist_from_xml(bytes.data(), length, &raw);
  const NodePtr root(raw);
  if (!root) return std::nullopt;
  return toValue(root.get());
}

std::string toXML(const Value& value) {
  const NodePtr root(toNode(value));
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  // A null buffer from plist_to_xml yields an empty string, which parse would reject on the next
  // read.
  std::string text = xml ? std::string(xml, length) : std::string();
  if (xml) plist_to_xml_free(xml);
  return text;
}

}  // namespace foundation::plist
