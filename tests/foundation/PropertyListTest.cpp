// Property-list files read as dictionaries, XML and binary, and the XML writer.
#include <gtest/gtest.h>
#include <plist/plist.h>

#include "TestSupport.h"
#include "foundation/NSDictionary.h"

using namespace foundation;
using testsupport::TemporaryDirectory;
using testsupport::writeFile;

namespace {

// Every kind a property list can hold, as the application's Info.plist shapes it.
const char* const kInfoXML = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleIdentifier</key><string>org.example.Loops</string>
  <key>AudioComponents</key>
  <array>
    <dict>
      <key>type</key><string>aurg</string>
      <key>subtype</key><string>drum</string>
      <key>name</key><string>Maker: Loops</string>
      <key>manufacturer</key><string>Mkr1</string>
      <key>version</key><integer>1</integer>
    </dict>
  </array>
  <key>negative</key><integer>-12</integer>
  <key>ratio</key><real>0.1</real>
  <key>flag</key><true/>
  <key>off</key><false/>
  <key>blob</key><data>AAEC/w==</data>
  <key>when</key><date>2001-01-02T00:00:00Z</date>
  <key>text</key><string>a &lt;b&gt; &amp; "c" é</string>
</dict>
</plist>
)";

// Checks every key of kInfoXML against a loaded dictionary, so the XML and the binary tests demand
// exactly the same decoded result. Dates come back as their ISO text in a string Value, data comes
// back as raw bytes, and entity escapes plus the UTF-8 é (C3 A9) must arrive decoded.
void expectInfoContents(const NSDictionary& info) {
  ASSERT_NE(info.objectForKey("CFBundleIdentifier"), nullptr);
  EXPECT_EQ(*info.objectForKey("CFBundleIdentifier"), Value("org.example.Loops"));
  const Value* components = info.objectForKey("AudioComponents");
  ASSERT_TRUE(components && components->isArray());
  ASSERT_EQ(components->asArray()->size(), 1u);
  // Safe to index 0 only because the size assertion above stops the test when the array is empty.
  const auto& entry = *(*components->asArray())[0].asDictionary();
  EXPECT_EQ(entry.at("type"), Value("aurg"));
  EXPECT_EQ(entry.at("name"), Value("Maker: Loops"));
  EXPECT_EQ(entry.at("version"), Value(1));
  EXPECT_EQ(*info.objectForKey("negative"), Value(-12));
  EXPECT_EQ(*info.objectForKey("ratio"), Value(0.1));
  EXPECT_EQ(*info.objectForKey("flag"), Value(true));
  EXPECT_EQ(*info.objectForKey("off"), Value(false));
  EXPECT_EQ(*info.objectForKey("blob"), Value(Data{0x00, 0x01, 0x02, 0xff}));
  EXPECT_EQ(*info.objectForKey("when"), Value("2001-01-02T00:00:00Z"));
  EXPECT_EQ(*info.objectForKey("text"), Value("a <b> & \"c\" \xC3\xA9"));
  // An absent key yields a null pointer, not a Value holding some empty kind.
  EXPECT_EQ(info.objectForKey("missing"), nullptr);
}

// Converts XML text to binary property-list bytes through libplist. The buffer from plist_to_bin
// is copied into the string before plist_to_bin_free releases it, and the node tree is freed last.
std::string toBinary(const std::string& xml) {
  plist_t node = nullptr;
  plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &node);
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(node, &bin, &length);
  std::string bytes(bin, length);
  plist_to_bin_free(bin);
  plist_free(node);
  return bytes;
}

// The XML constant is written to disk unchanged, so this exercises the XML reader through the file
// path.
TEST(NSDictionaryFromFile, ReadsXMLWithEveryValueKind) {
  TemporaryDirectory dir;
  writeFile(dir / "Info.plist", kInfoXML);
  const auto info = NSDictionary::initWithContentsOfFile(dir / "Info.plist");
  ASSERT_NE(info, nullptr);
  expectInfoContents(*info);
}

TEST(NSDictionaryFromFile, ReadsBinaryWithEveryValueKind) {
  TemporaryDirectory dir;
  const std::string binary = toBinary(kInfoXML);
  // rfind with position 0 is a starts-with check: the converted bytes must carry the binary magic,
  // or the test would be reading XML again.
  ASSERT_EQ(binary.rfind("bplist00", 0), 0u);
  writeFile(dir / "Info.plist", binary);
  const auto info = NSDictionary::initWithContentsOfFile(dir / "Info.plist");
  ASSERT_NE(info, nullptr);
  expectInfoContents(*info);
}

// Every input here must give a null pointer instead of a partial dictionary. That covers a valid
// plist whose root is not a dictionary, XML cut at 300 bytes inside the dict, and binary cut in
// half, which drops the offset table and trailer at its end. It also covers plain text, an empty
// file, a missing path and a directory.
TEST(NSDictionaryFromFile, GivesNoneForWhatIsNotADictionaryFile) {
  TemporaryDirectory dir;
  const std::string arrayRoot = R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)";
  const std::string full = toBinary(kInfoXML);
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"array root", arrayRoot},
      {"string root", R"(<plist version="1.0"><string>x</string></plist>)"},
      {"truncated XML", std::string(kInfoXML).substr(0, 300)},
      {"truncated binary", full.substr(0, full.size() / 2)},
      {"not a property list", "hello, world\n"},
      {"empty file", ""},
  };
  // The same file is overwritten on each pass, so each case is read alone.
  for (const auto& c : cases) {
    writeFile(dir / "case.plist", c.bytes);
    EXPECT_EQ(NSDictionary::initWithContentsOfFile(dir / "case.plist"), nullptr) << c.label;
  }
  EXPECT_EQ(NSDictionary::initWithContentsOfFile(dir / "missing.plist"), nullptr);
  EXPECT_EQ(NSDictionary::initWithContentsOfFile(dir.path()), nullptr) << "a directory";
}

// The round trip must keep both values and kinds. 9007199254740993 is 2^53+1, which a double
// cannot hold, so it fails if integers pass through floating point. 2.0 must stay a real, and the
// nested dictionary inside an array checks recursion.
TEST(PropertyListCodec, XMLRoundTripKeepsKindsAndExactValues) {
  const Value original(Dictionary{
      {"name", Value("s12")},
      {"count", Value(7)},
      {"negative", Value(-3)},
      {"big", Value(9007199254740993L)},
      {"ratio", Value(0.1)},
      {"whole", Value(2.0)},
      {"flag", Value(false)},
      {"bytes", Value(Data{0, 255})},
      {"nested", Value(Dictionary{{"list", Value(Array{Value(1), Value("two"), Value(Dictionary{})})}})},
      {"escaped", Value("<&>\"'")},
  });
  const std::string xml = plist::toXML(original);
  // Integers must be written as integer elements, not as reals.
  EXPECT_NE(xml.find("<integer>7</integer>"), std::string::npos) << xml;
  const auto back = plist::parse(xml);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, original);
  // Equality already tells 3 from 3.0 apart; these checks name the kind that went wrong when it
  // fails.
  EXPECT_TRUE(back->asDictionary()->at("whole").isReal());
  EXPECT_TRUE(back->asDictionary()->at("count").isInteger());
}

}  // namespace
