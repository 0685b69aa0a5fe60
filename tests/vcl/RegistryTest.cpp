/*
 * Checks TRegistry against the real registry under one test key of HKEY_CURRENT_USER. Values go in
 * through TRegistry and are read back with separate helpers, or the other way round, so an error
 * made alike in reading and writing still shows. The fixture supplies the TRegistry, and each test
 * opens its key before it reads or writes values through it.
 */
#include "registry/Registry.h"
#include "SavedRegistryKey.h"
#include "sysutils/Exceptions.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
const char* const TestKey = "Software\\TessalineLayerTests";

// The order of the members matters: saved is built before registry and destroyed after it, so the
// TRegistry is gone by the time saved's destructor runs.
struct Registry : testing::Test {
    SavedRegistryKey saved{TestKey};
    TRegistry registry;

    static std::string Path(const std::string& below) { return std::string(TestKey) + below; }

    // The message of the error that reading raises, or "" when it raises none.
    template <class Read> static std::string ErrorOf(Read read) {
        // Other exception types pass through and fail the test. A read that raises nothing gives
        // "", in which the callers' searches for the key and value name find nothing, so that
        // fails too.
        try {
            read();
        } catch (const ERegistryException& error) {
            return error.Message();
        }
        return "";
    }
};
} // namespace

TEST_F(Registry, OpenKeyMakesKeysAndNamesThemFromTheOpenKey) {
    EXPECT_FALSE(registry.OpenKey(Path("\\a"), false)) << "absent and not to be made";
    // Neither level exists yet, so a single call has to make both a and b.
    ASSERT_TRUE(registry.OpenKey(Path("\\a\\b"), true));
    EXPECT_EQ(registry.CurrentPath(), "HKEY_CURRENT_USER\\" + Path("\\a\\b"));
    // A name is taken from the open key, so c lands below a\b.
    ASSERT_TRUE(registry.OpenKey("c", true));
    EXPECT_EQ(registry.CurrentPath(), "HKEY_CURRENT_USER\\" + Path("\\a\\b\\c"));
    EXPECT_TRUE(RegistryKeyExists(Path("\\a\\b\\c")));
    EXPECT_FALSE(registry.OpenKey("missing", false));
    EXPECT_EQ(registry.CurrentPath(), "HKEY_CURRENT_USER\\" + Path("\\a\\b\\c"))
        << "a key that cannot be opened leaves the open one open";
    // With no key open, names start at HKEY_CURRENT_USER again, which the full paths below rely
    // on.
    registry.CloseKey();
    EXPECT_EQ(registry.CurrentKey(), nullptr);
    EXPECT_TRUE(registry.KeyExists(Path("\\a\\b")));
    EXPECT_FALSE(registry.KeyExists(Path("\\a\\x")));
}

TEST_F(Registry, KeyNamesAndDeletionReachEverythingBelow) {
    // The key one gets a subkey because the plain Win32 RegDeleteKey refuses a key that has any;
    // DeleteKey must clear what lies below first.
    SetRegistryText(Path("\\k\\one\\deep"), "v", "x");
    SetRegistryDword(Path("\\k\\two"), "n", 1);
    ASSERT_TRUE(registry.OpenKey(Path("\\k"), false));
    std::vector<std::string> names = registry.GetKeyNames();
    // The registry promises no order for the names it lists, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(registry.DeleteKey("one"));
    EXPECT_FALSE(RegistryKeyExists(Path("\\k\\one")));
    EXPECT_TRUE(RegistryKeyExists(Path("\\k\\two")));
    EXPECT_FALSE(registry.DeleteKey("one")) << "nothing left to delete";
}

TEST_F(Registry, ValuesComeBackAsTheyWereWritten) {
    ASSERT_TRUE(registry.OpenKey(TestKey, true));
    EXPECT_FALSE(registry.ValueExists("Count"));
    registry.WriteInteger("Count", -5);
    registry.WriteString("Name", "画像 & ﾂｰﾙ");
    registry.WriteString("Empty", "");
    EXPECT_TRUE(registry.ValueExists("Count"));
    EXPECT_EQ(registry.ReadInteger("Count"), -5);
    EXPECT_EQ(registry.ReadString("Name"), "画像 & ﾂｰﾙ");
    EXPECT_EQ(registry.ReadString("Empty"), "");
    EXPECT_EQ(registry.ReadString("Absent"), "") << "an absent text reads as empty";
    DWORD stored = 0;
    ASSERT_TRUE(ReadRegistryDword(TestKey, "Count", stored)) << "a REG_DWORD";
    // -5 stored in 32 bits is 2^32 - 5 = 4294967291, or 0xFFFFFFFB.
    EXPECT_EQ(stored, 0xFFFFFFFBu);
    EXPECT_EQ(ReadRegistryText(TestKey, "Name"), "画像 & ﾂｰﾙ");
}

TEST_F(Registry, ValuesOfAnotherTypeRaiseAnErrorNamingKeyAndValue) {
    const std::vector<BYTE> two{1, 0}, four{1, 0, 0, 0};
    // Each value fails as an integer for its own reason. Text is "3" in UTF-16 with its zero, four
    // bytes like a DWORD but of the wrong type; Short has the right type but two bytes; Binary has
    // the right size and the wrong type. Absent is never written. Number, with the bytes 1 0 0 0
    // in little-endian order, is the one that reads, as 1.
    SetRegistryValue(TestKey, "Text", REG_SZ, {'3', 0, 0, 0});
    SetRegistryValue(TestKey, "Short", REG_DWORD, two);
    SetRegistryValue(TestKey, "Binary", REG_BINARY, four);
    SetRegistryValue(TestKey, "Number", REG_DWORD, four);
    ASSERT_TRUE(registry.OpenKey(TestKey, false));
    const std::string key = "HKEY_CURRENT_USER\\" + std::string(TestKey);
    for (const char* name : {"Text", "Short", "Binary", "Absent"}) {
        const std::string message = ErrorOf([&] { registry.ReadInteger(name); });
        EXPECT_NE(message.find(key), std::string::npos) << name << ": " << message;
        EXPECT_NE(message.find(std::string("\"") + name + "\""), std::string::npos) << message;
    }
    EXPECT_EQ(registry.ReadInteger("Number"), 1);
    const std::string message = ErrorOf([&] { registry.ReadString("Number"); });
    EXPECT_NE(message.find(key), std::string::npos) << message;
    EXPECT_EQ(registry.ReadString("Text"), "3");
}

TEST_F(Registry, TextsWithoutTheirTerminatingZeroReadWhole) {
    // Four bytes make two UTF-16 units, a and b, with no zero after them; a reader that always
    // drops the last unit would return "a". Expand does end in a zero, which must not become part
    // of the text.
    SetRegistryValue(TestKey, "Bare", REG_SZ, {'a', 0, 'b', 0});
    SetRegistryValue(TestKey, "Expand", REG_EXPAND_SZ, {'%', 0, 'x', 0, 0, 0});
    ASSERT_TRUE(registry.OpenKey(TestKey, false));
    EXPECT_EQ(registry.ReadString("Bare"), "ab");
    EXPECT_EQ(registry.ReadString("Expand"), "%x");
}
