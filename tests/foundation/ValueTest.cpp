// Printable text of values, errors and objects, and the class registry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "foundation/ClassRegistry.h"
#include "foundation/NSError.h"
#include "foundation/Value.h"

using namespace foundation;

namespace app_like {
// Lives in a namespace of its own so the className test can see that the qualifier is dropped.
class ViewController : public NSObject {};
}  // namespace app_like

namespace {

// One row of the description table; the label only names the row in failure messages.
struct DescriptionCase {
  const char* label;
  Value value;
  const char* expected;
};

TEST(ValueDescription, MatchesSwiftStyleText) {
  const DescriptionCase cases[] = {
      {"plain string", Value("s7"), "\"s7\""},
      {"empty string", Value(""), "\"\""},
      {"quotes and backslash escaped", Value("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\""},
      {"integer", Value(42), "42"},
      {"negative integer", Value(-7L), "-7"},
      {"largest integer", Value(std::numeric_limits<long>::max()), "9223372036854775807"},
      {"whole real keeps .0", Value(1.0), "1.0"},
      {"real shortest round trip", Value(0.1), "0.1"},
      {"real third", Value(1.0 / 3.0), "0.3333333333333333"},
      {"large real", Value(1e20), "1e+20"},
      {"negative real", Value(-2.5), "-2.5"},
      {"infinity", Value(std::numeric_limits<double>::infinity()), "inf"},
      {"true", Value(true), "true"},
      {"false", Value(false), "false"},
      {"data", Value(Data{1, 2, 3}), "3 bytes"},
      {"empty array", Value(Array{}), "[]"},
      {"mixed array", Value(Array{Value(1), Value("x"), Value(false)}), "[1, \"x\", false]"},
      {"empty dictionary", Value(Dictionary{}), "[:]"},
      {"dictionary in key order", Value(Dictionary{{"b", Value(2)}, {"a", Value("x")}}), "[\"a\": \"x\", \"b\": 2]"},
      {"nested", Value(Dictionary{{"k", Value(Array{Value(Dictionary{}), Value(0.5)})}}), "[\"k\": [[:], 0.5]]"},
  };
  // Each row is checked on its own so one mismatch does not hide the rest.
  for (const auto& c : cases) EXPECT_EQ(c.value.description(), c.expected) << c.label;
}

// describe on a bare Dictionary must give the same text as wrapping it in a Value.
TEST(ValueDescription, DescribeDictionaryMatchesValueDescription) {
  // Empty braces select the Dictionary overload, giving the empty-dictionary form "[:]".
  EXPECT_EQ(describe({}), "[:]");
  const Dictionary info{{"path", Value("/tmp/x.sqlite")}, {"sqliteCode", Value(26)}};
  EXPECT_EQ(describe(info), "[\"path\": \"/tmp/x.sqlite\", \"sqliteCode\": 26]");
  EXPECT_EQ(describe(info), Value(info).description());
}

TEST(ValueKinds, IntegerAndRealStayDistinct) {
  EXPECT_TRUE(Value(3).isInteger());
  EXPECT_FALSE(Value(3).isReal());
  EXPECT_TRUE(Value(3.0).isReal());
  // Integer and real never compare equal, and asReal on an integer gives null instead of
  // converting.
  EXPECT_NE(Value(3), Value(3.0));
  EXPECT_EQ(Value(3).asReal(), nullptr);
  EXPECT_TRUE(Value("true").isString());
}

// The description carries domain, code and quoted message only; userInfo stays out of it and is
// described separately.
TEST(NSErrorDescription, DomainCodeAndQuotedMessage) {
  const NSError error("NSSQLiteErrorDomain", 26, "file is not a database", {{"path", Value("/x")}});
  EXPECT_EQ(error.description(), "Error Domain=NSSQLiteErrorDomain Code=26 \"file is not a database\"");
  EXPECT_EQ(describe(error.userInfo()), "[\"path\": \"/x\"]");
}

// Through a base pointer, className gives the dynamic type without its namespace. description is
// "<Name: 0x…>" with the address, so only its prefix and closing bracket are checked.
TEST(NSObjectText, ClassNameIsUnqualifiedDynamicType) {
  const std::shared_ptr<NSObject> object = std::make_shared<app_like::ViewController>();
  EXPECT_EQ(object->className(), "ViewController");
  EXPECT_EQ(NSStringFromClass<app_like::ViewController>(), "ViewController");
  EXPECT_EQ(NSStringFromClass<NSError>(), "NSError");
  const std::string text = object->description();
  EXPECT_EQ(text.rfind("<ViewController: 0x", 0), 0u) << text;
  EXPECT_EQ(text.back(), '>');
}

// The factory receives the argument pointer unchanged, shown by comparing it with the address of
// coder. An unknown name gives a null pointer.
TEST(ClassRegistry, MakesRegisteredClassesAndPassesTheArgument) {
  const void* seen = nullptr;
  registerClass("RegistryProbe", [&seen](const void* argument) {
    seen = argument;
    return std::make_shared<app_like::ViewController>();
  });
  EXPECT_TRUE(isClassRegistered("RegistryProbe"));
  EXPECT_FALSE(isClassRegistered("NoSuchClass"));
  EXPECT_EQ(makeInstanceOfClass("NoSuchClass"), nullptr);
  int coder = 0;
  const auto made = makeInstanceOfClass("RegistryProbe", &coder);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->className(), "ViewController");
  EXPECT_EQ(seen, &coder);
}

// Outer's factory calls back into the registry, so a factory must run without the registry holding
// a lock it needs for lookups. Meanwhile another thread re-registers seven names (i % 7) over and
// over.
TEST(ClassRegistry, FactoryMayLookUpOtherClassesWithoutDeadlock) {
  registerClass("Inner", [](const void*) { return std::make_shared<NSObject>(); });
  registerClass("Outer", [](const void*) { return makeInstanceOfClass("Inner"); });
  std::thread other([] {
    for (int i = 0; i < 200; ++i) registerClass("Concurrent" + std::to_string(i % 7), [](const void*) { return nullptr; });
  });
  for (int i = 0; i < 200; ++i) ASSERT_NE(makeInstanceOfClass("Outer"), nullptr);
  other.join();
}

}  // namespace
