// The names an application goes by: the running app's name, its bundle's localized, display and
// bundle names, and the bundle's file name.
#include <gtest/gtest.h>

#include "apps/app_refs.h"
#include "platform/workspace.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// Non-string values (integer, URL, rich text) add nothing. Only spaces and tabs are trimmed, and
// only a lowercase ".app" suffix is dropped, so "Preview.APP" stays whole. A name equal to one
// already present, ignoring case, is skipped.
TEST(AppNames, AddNameTrimsBlanksDropsTheAppExtensionAndSkipsRepeats) {
  struct Case {
    Value value;
    NameList after;  // starting from {"Mail"}
  };
  // Trace of " mail.app ": trimming gives "mail.app" and dropping the suffix gives "mail". That
  // equals "Mail" ignoring case, so the list stays {"Mail"}.
  const Case cases[] = {
      {Value::integer(5), {"Mail"}},
      {Value::url("Notes"), {"Mail"}},
      {Value::richText("Notes"), {"Mail"}},
      {Value::string(" \tNotes\t "), {"Mail", "Notes"}},
      {Value::string("Notes\n"), {"Mail", "Notes\n"}},  // line breaks are not blanks
      {Value::string("Preview.app"), {"Mail", "Preview"}},
      {Value::string("  Preview.app\t"), {"Mail", "Preview"}},
      {Value::string("Preview.APP"), {"Mail", "Preview.APP"}},
      {Value::string("Preview.apps"), {"Mail", "Preview.apps"}},
      {Value::string("Final Cut Pro.app"), {"Mail", "Final Cut Pro"}},
      {Value::string(""), {"Mail"}},
      {Value::string(" \t "), {"Mail"}},
      {Value::string("MAIL"), {"Mail"}},
      {Value::string(" mail.app "), {"Mail"}},
  };
  for (const Case& c : cases) {
    NameList names{"Mail"};
    addName(names, c.value);
    // The value is printed in quotes so that blanks in a failing string can be seen.
    EXPECT_EQ(names, c.after) << (c.value.asString() ? "\"" + *c.value.asString() + "\"" : "not a string");
  }
  // Case-insensitive matching must also cover accented letters: "éditeur" matches "Éditeur".
  NameList names{"Éditeur de script"};
  addName(names, Value::string("éditeur de script.app"));
  EXPECT_EQ(names, NameList{"Éditeur de script"});
}

// The system prefers German. The bundle's German strings table gives the localized display name,
// while its info holds a different display name and a bundle name.
constexpr const char* kWriter = R"({
  "system": {"languages": ["de"]},
  "bundles": {"/Applications/Fancy Editor.app": {
    "localizations": ["en", "de"],
    "strings": {"de": {"CFBundleDisplayName": "Schicker Editor"}},
    "info": {"CFBundleDisplayName": "Fancy Editor Pro", "CFBundleName": "FancyEd"}}}
})";

// The order is: the given running name, the localized name, the info display name, the info bundle
// name, then the bundle's file name without ".app". "FANCY EDITOR PRO" pushes out "Fancy Editor
// Pro" as a repeat.
TEST(AppNames, BundleNamesComeInOrderWithoutRepeats) {
  useScene(kWriter);
  auto bundle = workspace().bundleAt("/Applications/Fancy Editor.app");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundleNames(bundle, std::string("Fancy")),
            (NameList{"Fancy", "Schicker Editor", "Fancy Editor Pro", "FancyEd", "Fancy Editor"}));
  EXPECT_EQ(bundleNames(bundle, std::string("FANCY EDITOR PRO")),
            (NameList{"FANCY EDITOR PRO", "Schicker Editor", "FancyEd", "Fancy Editor"}));
  EXPECT_EQ(bundleNames(bundle, std::nullopt),
            (NameList{"Schicker Editor", "Fancy Editor Pro", "FancyEd", "Fancy Editor"}));
  // Without a bundle only the running name is left, and with neither the list is empty.
  EXPECT_EQ(bundleNames(std::nullopt, std::string("Fancy")), (NameList{"Fancy"}));
  EXPECT_TRUE(bundleNames(std::nullopt, std::nullopt).empty());
}

TEST(AppNames, AppNamesReadTheRunningAppsBundle) {
  // replace(1, 0, …) inserts the apps key just after kWriter's opening brace, leaving the
  // languages and the bundle as they are.
  useScene(std::string(kWriter).replace(1, 0, R"("apps": [{"pid": 10, "name": "Editor",
      "bundlePath": "/Applications/Fancy Editor.app"}, {"pid": 11, "name": "Loose"}],)"));
  auto app = workspace().runningApplication(10);
  ASSERT_TRUE(app);
  // The running app's name comes first, followed by the names of the bundle at its path. An app
  // with no bundle path gives only its own name.
  EXPECT_EQ(appNames(*app), (NameList{"Editor", "Schicker Editor", "Fancy Editor Pro", "FancyEd", "Fancy Editor"}));
  EXPECT_EQ(appNames(*workspace().runningApplication(11)), (NameList{"Loose"}));
}

// The localization is chosen by the system languages against the bundle's list: ["ja", "fr"] gives
// fr, and ["ja"] falls back to en. A strings entry that reads as a dictionary is the table;
// otherwise the loctable entry for that language is used. In the table the display name wins, but
// a non-string display name ends the search. A broken loctable entry does not fall back to another
// language, and info is never read.
TEST(AppNames, LocalizedNameComesFromTheChosenLocalizationsTable) {
  struct Case {
    const char* languages;
    const char* bundle;  // the bundle's keys besides its localizations
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {R"(["de"])", R"("strings": {"de": {"CFBundleDisplayName": "Anzeige", "CFBundleName": "Buendel"}})", "Anzeige"},
      {R"(["de"])", R"("strings": {"de": {"CFBundleName": "Buendel"}})", "Buendel"},
      // a display name that is not a string: no name, the bundle name is not tried
      {R"(["de"])", R"("strings": {"de": {"CFBundleDisplayName": 5, "CFBundleName": "Buendel"}})", std::nullopt},
      {R"(["de"])", R"("strings": {"de": {}}, "loctable": {"de": {"CFBundleDisplayName": "Tabelle"}})",
       std::nullopt},  // strings that read as a dictionary are the table, even an empty one
      {R"(["de"])", R"("strings": {"de": "kaputt"}, "loctable": {"de": {"CFBundleDisplayName": "Tabelle"}})",
       "Tabelle"},
      {R"(["de"])", R"("loctable": {"de": {"CFBundleName": "Tabelle"}, "en": {"CFBundleName": "Table"}})", "Tabelle"},
      {R"(["de"])", R"("loctable": {"de": "kaputt", "en": {"CFBundleName": "Table"}})", std::nullopt},
      {R"(["de"])", R"("loctable": ["de"])", std::nullopt},
      {R"(["ja", "fr"])", R"("strings": {"en": {"CFBundleName": "English"}, "fr": {"CFBundleName": "Francais"}})",
       "Francais"},
      {R"(["ja"])", R"("strings": {"en": {"CFBundleName": "English"}, "fr": {"CFBundleName": "Francais"}})",
       "English"},
      {R"(["de"])", R"("info": {"CFBundleDisplayName": "Info"})", std::nullopt},
  };
  for (const Case& c : cases) {
    // Every case declares en, de and fr as localizations, so only the languages and the tables
    // vary.
    useScene(std::string(R"({"system": {"languages": )") + c.languages +
             R"(}, "bundles": {"/Applications/X.app": {"localizations": ["en", "de", "fr"], )" + c.bundle + "}}}");
    EXPECT_EQ(localizedAppName(workspace().bundleAt("/Applications/X.app")), c.name) << c.languages << " " << c.bundle;
  }
  EXPECT_EQ(localizedAppName(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace orvel::test
