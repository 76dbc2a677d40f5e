/*
 * Tests cSettings, a text store of named sections holding key/value entries, together with the
 * settings_text reader and the array helpers beneath it. getXML writes a fixed layout of CR LF
 * lines with two-space indents, and SaveSetting without a section writes to Common. LoadXML reads
 * such text back and returns false when the text stops short or passes the reader's bounds. Most
 * tests check a store by comparing getXML with expected lines built by lines(). They cover case
 * rules for lookups, refused saves, reader rules and bounds, arrays kept as a Count entry plus
 * numbered entries, deletion, and saving to and loading from files.
 */
#include "qellib/settings.h"
#include "settings_text.h"
#include "support/file_contents.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>

using qel::cSettings;
using qel::StringArray;
using qel::Variant;
using tornel::test::readFile;
using tornel::test::writeFile;

namespace {

// Lines joined by CR LF, as the settings text joins them.
std::string lines(std::initializer_list<std::string> parts) {
    // Puts CR LF only between parts, never before the first or after the last: {"a", "b"} gives
    // "a\r\nb". An empty first part leaves text empty, so the next part gets no separator before
    // it.
    std::string text;
    for (const std::string& part : parts) {
        text += text.empty() ? part : "\r\n" + part;
    }
    return text;
}

cSettings reloaded(const cSettings& settings) {
    // The round trip through getXML and LoadXML turns every value into text, which is why a saved
    // 1500 reads back as "1500".
    cSettings copy;
    EXPECT_TRUE(copy.LoadXML(settings.getXML()));
    return copy;
}

}  // namespace

TEST(SettingsText, IsWrittenByteForByte) {
    cSettings settings;
    EXPECT_EQ(settings.getXML(), "<Settings>\r\n</Settings>");
    // ListSections begins with a blank element, here as in every check of it below, and leaves out
    // Common.
    EXPECT_EQ(settings.ListSections(), StringArray{""});

    // An int64_t is written as its digits and a bool as "False", as the expected text shows.
    settings.SaveSetting("Timeout", int64_t{1500});
    settings.SaveSetting("seeSelf", false);
    EXPECT_EQ(settings.getXML(),
              lines({"<Settings>", "  <Common>", "    <Timeout>1500</Timeout>",
                     "    <seeSelf>False</seeSelf>", "  </Common>", "</Settings>"}));
}

TEST(SettingsText, EveryStoredTextReadsBackExactly) {
    const std::string values[] = {
        "line1\r\nline2", "  leading and trailing  ",
        "a < b > c",      "x</b>y",
        "</Common>",      "<Settings>",
        "</Settings>",    "",
        "\xe9\t\\",
    };
    cSettings settings;
    for (size_t i = 0; i < std::size(values); ++i) {
        // The values hold CR LF, outer spaces, angle brackets, end tags of keys, sections and the
        // root, an empty string and raw bytes; each must read back exactly after a reload.
        settings.SaveSetting("k" + std::to_string(i), values[i]);
    }
    settings.SaveSetting("Name", "x", "Section with spaces");
    settings.SaveSetting("Name", "y", "Settings");
    // An empty key in a section with an empty name is stored too, and the lookup below finds it.
    settings.SaveSetting("", "an empty key", "");

    const cSettings copy = reloaded(settings);
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(copy.GetSetting("k" + std::to_string(i)), Variant(values[i])) << values[i];
    }
    EXPECT_EQ(copy.GetSetting("", qel::Missing{}, ""), Variant("an empty key"));
    // Reloading changes no byte, so getXML and LoadXML agree on every value written above.
    EXPECT_EQ(copy.getXML(), settings.getXML());
    // The section with an empty name appears as "" at the end, after the leading blank element.
    EXPECT_EQ(copy.ListSections(), (StringArray{"", "Section with spaces", "Settings", ""}));
}

TEST(SettingsText, LookupsIgnoreCaseAndDefaultsApply) {
    cSettings settings;
    settings.SaveSetting("Timeout", int64_t{1500});
    // Neither the key nor the section name is matched by case, and before a reload the value keeps
    // its int64_t type.
    EXPECT_EQ(settings.GetSetting("TIMEOUT", qel::Missing{}, "common"), Variant(int64_t{1500}));
    EXPECT_EQ(reloaded(settings).GetSetting("timeout"), Variant("1500"));
    // A missing key with no default gives Empty, while a default passed in is returned as given.
    EXPECT_EQ(settings.GetSetting("missing"), Variant(qel::Empty{}));
    EXPECT_EQ(settings.GetSetting("missing", "fallback"), Variant("fallback"));
    // The key exists only in Common, so a lookup in the section Other falls back to the default.
    EXPECT_EQ(settings.GetSetting("Timeout", "fallback", "Other"), Variant("fallback"));
}

TEST(SettingsText, SavingAgainReplacesInPlaceUnlessEverySaveAdds) {
    cSettings settings;
    settings.SaveSetting("a", "1");
    settings.SaveSetting("b", "2");
    // "A" in "COMMON" matches a in Common regardless of case, so the value is replaced in place,
    // keeping the key's first spelling and its position.
    settings.SaveSetting("A", "3", "COMMON");
    EXPECT_EQ(settings.getXML(), lines({"<Settings>", "  <Common>", "    <a>3</a>", "    <b>2</b>",
                                        "  </Common>", "</Settings>"}));

    // With ClearPrevOnSave(true), a save appends a second entry instead of replacing; lookups and
    // reloads then find the first one, "3".
    settings.ClearPrevOnSave(true);
    settings.SaveSetting("a", "4");
    EXPECT_EQ(settings.getXML(), lines({"<Settings>", "  <Common>", "    <a>3</a>", "    <b>2</b>",
                                        "    <a>4</a>", "  </Common>", "</Settings>"}));
    EXPECT_EQ(settings.GetSetting("a"), Variant("3"));
    EXPECT_EQ(reloaded(settings).GetSetting("a"), Variant("3"));
}

TEST(SettingsText, RefusedSavesLeaveTheStoreAlone) {
    const struct {
        std::string name;
        Variant value;
        std::string section;
    } refused[] = {
        {"has space", "v", "Common"},
        {"a<b", "v", "Common"},
        {"a>b", "v", "Common"},
        {"a\rb", "v", "Common"},
        {"a\nb", "v", "Common"},
        {"k", "v", "S<"},
        {"k", "v", "S>"},
        {"k", "v", "S\r\n"},
        {"Key", "x</key>y", "Common"},
        {"Key", "</KEY>", "Common"},
        {"k", StringArray{"a"}, "Common"},
        {"k", qel::Missing{}, "Common"},
        {"/Common", "v", "Common"},
        {"/common", "v", "COMMON"},
    };
    cSettings settings;
    settings.SaveSetting("Key", "kept");
    const std::string before = settings.getXML();
    for (const auto& r : refused) {
        // Refused are key names with spaces, angle brackets, CR or LF; sections with angle
        // brackets or CR LF; values holding the key's own end tag in any case; array or Missing
        // values; and a key naming the section's end tag. None of them changes a byte.
        settings.SaveSetting(r.name, r.value, r.section);
        EXPECT_EQ(settings.getXML(), before) << r.name << " in " << r.section;
    }
    // A section name may hold spaces even though a key name may not.
    settings.SaveSetting("k", "v", "Section name with spaces");
    EXPECT_NE(settings.getXML(), before);
}

TEST(SettingsText, ReaderRules) {
    const struct {
        std::string text;
        bool complete;
        std::string store;  // getXML of what was read
    } cases[] = {
        // An end tag in another case leaves the section open and reads as a blank entry.
        {"<Settings><Common><a>1</a></common></Settings>", true,
         lines({"<Settings>", "  <Common>", "    <a>1</a>", "    <></>", "  </Common>",
                "</Settings>"})},
        // An entry without an end tag stops the read; what came before stays.
        {"<Settings><Common><a>1</a><b>2", false,
         lines({"<Settings>", "  <Common>", "    <a>1</a>", "  </Common>", "</Settings>"})},
        {"<Common><a>1</a><b", false,
         lines({"<Settings>", "  <Common>", "    <a>1</a>", "  </Common>", "</Settings>"})},
        {"<Common", false, "<Settings>\r\n</Settings>"},
        // An element outside a section is an empty section named by its key.
        {"<Settings><a>1</a></Settings>", true,
         lines({"<Settings>", "  <a>", "  </a>", "</Settings>"})},
        // A section that never closes runs to the end.
        {"<A><k>v</k>", true,
         lines({"<Settings>", "  <A>", "    <k>v</k>", "  </A>", "</Settings>"})},
        // A value holding "</b>" reads whole; a tag with no end of its own reads as blank.
        {"<A><k>x</b>y</K></A><B><k>v</j></B>", true,
         lines({"<Settings>", "  <A>", "    <k>x</b>y</k>", "  </A>", "  <B>", "    <></>",
                "  </B>", "</Settings>"})},
        // Only the outermost root tags are markup.
        {"<Settings><A><k><Settings></k></A></Settings>", true,
         lines({"<Settings>", "  <A>", "    <k><Settings></k>", "  </A>", "</Settings>"})},
        {"", true, "<Settings>\r\n</Settings>"},
        {"no tags at all", true, "<Settings>\r\n</Settings>"},
    };
    for (const auto& c : cases) {
        cSettings settings;
        // The old entry never shows up in any expected text, so LoadXML empties the store first,
        // even when it returns false.
        settings.SaveSetting("old", "gone");
        // complete is false only where the text stops inside a tag or entry; empty text and text
        // without tags read as complete but empty.
        EXPECT_EQ(settings.LoadXML(c.text), c.complete) << c.text;
        EXPECT_EQ(settings.getXML(), c.store) << c.text;
    }
}

// A text of tiny tags builds no more than a store can hold: reading stops at
// the first section, entry or byte beyond the bounds, as at a tag that never
// closes (the load fails, what was read before stays).
TEST(SettingsText, ReadingStopsAtTheBoundsOfWhatItBuilds) {
    namespace st = qel::settings_text;
    const auto repeat = [](const std::string& piece, size_t times) {
        std::string text;
        text.reserve(piece.size() * times);
        for (size_t i = 0; i < times; ++i) {
            text += piece;
        }
        return text;
    };
    struct Row {
        std::string name;
        std::string text;
        size_t sections;
        size_t entries;
    };
    // Each row passes one bound. In the row of entries across sections a section is counted once
    // it opens: with a bound of 10 entries, three full sections hold 9 and a fourth keeps 1,
    // giving 10 / 3 + 1 = 4. The byte row counts each entry as its one-letter key plus its 1 MiB
    // value.
    const Row rows[] = {
        {"sections", repeat("<s></s>", st::MaxSections + 10), st::MaxSections, 0},
        {"entries", "<s>" + repeat("<a>1</a>", st::MaxEntries + 10) + "</s>", 1, st::MaxEntries},
        {"entries across sections", repeat("<s><a>1</a><b>2</b><c>3</c></s>", st::MaxEntries),
         st::MaxEntries / 3 + 1, st::MaxEntries},  // the last one cut short
        {"bytes", "<s>" + repeat("<a>" + std::string(1024 * 1024, 'v') + "</a>", 40) + "</s>", 1,
         st::MaxReadBytes / (1024 * 1024 + 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The reader gives the sections it built and whether it reached the end of the text.
        const st::ReadResult read = st::readSettingsText(row.text);
        EXPECT_FALSE(read.complete);
        size_t entries = 0;
        for (const st::TextSection& section : read.sections) {
            entries += section.entries.size();
        }
        EXPECT_EQ(read.sections.size(), row.sections);
        EXPECT_EQ(entries, row.entries);
        cSettings store;
        // The store fails the same text, just as it fails a tag that never closes.
        EXPECT_FALSE(store.LoadXML(row.text));
    }

    // Within the bounds the same texts read whole.
    const st::ReadResult within = st::readSettingsText(repeat("<s><a>1</a></s>", 100));
    EXPECT_TRUE(within.complete);
    EXPECT_EQ(within.sections.size(), 100U);

    // A visit counts over the whole text, whatever the visitor lets go.
    size_t visited = 0;
    // Only the section bound is lowered; the other bounds keep their default values.
    st::ReadBounds few;
    few.sections = 5;
    // The visitor moves each section away, yet the sixth still passes the bound of 5: the bound
    // counts sections visited, not sections kept.
    EXPECT_FALSE(st::visitSettingsSections(
        repeat("<s></s>", 10), [&](st::TextSection&&) { ++visited; }, few));
    EXPECT_EQ(visited, 5U);

    // A section keeps its first entries; those beyond are read past uncounted.
    st::ReadBounds firstTwo;
    // Each section keeps at most 2 entries and the text at most 3. Entries skipped in s do not
    // count toward the 3, so t's entry still fits and the read completes.
    firstTwo.sectionEntries = 2;
    firstTwo.entries = 3;
    const st::ReadResult kept = st::readSettingsText(
        "<s>" + repeat("<a>1</a>", st::MaxEntries) + "</s><t><b>2</b></t>", firstTwo);
    EXPECT_TRUE(kept.complete);
    EXPECT_EQ(kept.sections,
              (std::vector<st::TextSection>{{"s", {{"a", "1"}, {"a", "1"}}}, {"t", {{"b", "2"}}}}));
}

TEST(SettingsText, RepeatedSectionsStayTwoAndLookupsUseTheFirst) {
    cSettings settings;
    // The two sections differ only in case and stay two separate sections, as ListSections shows.
    ASSERT_TRUE(settings.LoadXML("<S><a>1</a></S><s><a>2</a><b>3</b></s>"));
    EXPECT_EQ(settings.ListSections(), (StringArray{"", "S", "s"}));
    // A lookup in "S" finds a in the first section, and b, which is absent there, in the second.
    EXPECT_EQ(settings.GetSetting("a", qel::Missing{}, "S"), Variant("1"));
    EXPECT_EQ(settings.GetSetting("b", qel::Missing{}, "S"), Variant("3"));
    // A new key goes into the first section whose name matches, here S, even though it was asked
    // for in s.
    settings.SaveSetting("c", "4", "s");
    EXPECT_EQ(settings.getXML(),
              lines({"<Settings>", "  <S>", "    <a>1</a>", "    <c>4</c>", "  </S>", "  <s>",
                     "    <a>2</a>", "    <b>3</b>", "  </s>", "</Settings>"}));
}

TEST(SettingsText, ListSectionsLeavesOutCommonInAnySpelling) {
    cSettings settings;
    ASSERT_TRUE(settings.LoadXML("<Common></Common><common></common><X></X><COMMON></COMMON>"));
    EXPECT_EQ(settings.ListSections(), (StringArray{"", "X"}));
    // With true, every spelling of Common is listed, in text order after the blank element.
    EXPECT_EQ(settings.ListSections(true), (StringArray{"", "Common", "common", "X", "COMMON"}));
}

TEST(SettingsArrays, RoundTripWithCountAsUpperBound) {
    cSettings settings;
    settings.SaveSettingArray("Contents", {"a\\", "b", "c"});
    // The array becomes a section named by the key, with Count holding the last index (size - 1),
    // here 2 for three elements, followed by entries 0 to 2.
    EXPECT_EQ(settings.getXML(),
              lines({"<Settings>", "  <Contents>", "    <Count>2</Count>", "    <0>a\\</0>",
                     "    <1>b</1>", "    <2>c</2>", "  </Contents>", "</Settings>"}));
    // The lowercase name "contents" still finds the array, since section names are matched
    // regardless of case.
    EXPECT_EQ(reloaded(settings).GetSettingArray("contents"), (StringArray{"a\\", "b", "c"}));

    settings.SaveSettingArray("Empty", {});
    // A saved empty array reads as empty, not as the default, so it can be told apart from a
    // missing one.
    EXPECT_EQ(reloaded(settings).GetSettingArray("Empty", StringArray{"default"}), StringArray{});

    StringArray large;
    for (int i = 0; i < 40000; ++i) {
        large.push_back("entry " + std::to_string(i));
    }
    settings.SaveSettingArray("Large", large);
    // 40000 elements survive the round trip whole.
    EXPECT_EQ(reloaded(settings).GetSettingArray("Large"), large);
}

TEST(SettingsArrays, MissingArraysGiveTheDefaultOrNothing) {
    cSettings settings;
    settings.SaveSetting("Other", "x", "NoCount");
    EXPECT_EQ(settings.GetSettingArray("Absent"), StringArray{});
    // A section without a Count entry reads as an empty array, not as the default.
    EXPECT_EQ(settings.GetSettingArray("NoCount"), StringArray{});
    EXPECT_EQ(settings.GetSettingArray("Absent", StringArray{"d"}), StringArray{"d"});
    // A default that is not an array gives an empty array.
    EXPECT_EQ(settings.GetSettingArray("Absent", "not an array"), StringArray{});
}

TEST(SettingsArrays, CountFromATextIsBoundedByWhatIsThere) {
    const struct {
        std::string section;
        StringArray expected;
    } cases[] = {
        {"<Count>2000000000</Count><0>a</0><1>b</1>", {"a", "b", ""}},
        {"<Count>9223372036854775807</Count><0>a</0>", {"a", ""}},
        {"<Count>2</Count><0>a</0><2>c</2>", {"a", "", "c"}},  // a lost element reads as ""
        {"<Count>0</Count><0>a</0><1>b</1>", {"a"}},
        {"<Count>-5</Count><0>a</0>", {}},
        {"<Count>many</Count><0>a</0>", {}},
        {"<Count>99999999999999999999</Count><0>a</0>", {}},
    };
    for (const auto& c : cases) {
        cSettings settings;
        ASSERT_TRUE(settings.LoadXML("<Settings><A>" + c.section + "</A></Settings>"));
        // In both huge-Count cases the result is as long as the section's count of entries, Count
        // included: three entries give three elements, not two billion. Count 0 reads only element
        // 0, and Count values that are negative, not numbers or too large for int64_t give
        // nothing.
        EXPECT_EQ(settings.GetSettingArray("A"), c.expected) << c.section;
    }
}

// The array text written and read without a store is the store's own: the
// same bytes as SaveSettingArray and getXML, the same elements as LoadXML
// and GetSettingArray, and any text of another shape is left to the store.
TEST(SettingsArrays, ArrayTextIsTheStoresTextWrittenAndReadDirectly) {
    // Every case array begins with "", as the canonical text below does too.
    StringArray large{""};
    for (int i = 0; i < 3000; ++i) {
        large.push_back("Album " + std::to_string(i) + "\\track <b>.mp3");
    }
    const struct {
        std::string key;
        StringArray values;
    } arrays[] = {
        {"Contents", {""}},
        {"Contents", {"", "a\\", "<Settings>", "x</1>y", "</Contents>", "\r\n"}},
        {"Contents", {"", "own end tag </1> is refused", "b"}},
        {"Contents", {}},
        {"Con<tents", {"", "a"}},
        {"Contents", large},
    };
    for (const auto& array : arrays) {
        cSettings settings;
        settings.SaveSettingArray(array.key, array.values);
        const std::string text = qel::settings_text::arrayText(array.key, array.values);
        // arrayText must equal a fresh store's getXML byte for byte, even for values with their
        // own end tag and for a refused key, where the store may not have written the array at
        // all.
        EXPECT_EQ(text, settings.getXML()) << array.key << " " << array.values.size();

        cSettings loaded;
        loaded.LoadXML(text);
        // StringArray(1) as the default makes a missing array show up as one empty string rather
        // than as an empty array.
        const StringArray stored = loaded.GetSettingArray(array.key, StringArray(1));
        // readArrayText may decline a text by returning nothing; whenever it does read one, it
        // must agree with the store.
        if (const auto read = qel::settings_text::readArrayText(text, array.key)) {
            EXPECT_EQ(*read, stored);
        }
    }
    EXPECT_EQ(qel::settings_text::readArrayText(qel::settings_text::arrayText("Contents", large),
                                                "Contents"),
              large);

    // The length of an array's text is known before it is written.
    for (const size_t count : {size_t{0}, size_t{1}, size_t{10}, size_t{11}, size_t{101}}) {
        const StringArray values(large.begin(), large.begin() + static_cast<ptrdiff_t>(count));
        size_t valueBytes = 0;
        for (const std::string& value : values) {
            valueBytes += value.size();
        }
        // The length follows from the key, the element count and the total value bytes alone, with
        // no need to build the text.
        EXPECT_EQ(qel::settings_text::arrayTextLength("Contents", count, valueBytes),
                  qel::settings_text::arrayText("Contents", values).size())
            << count;
    }

    // Texts the direct reader leaves to the store, and what the store reads.
    const std::string canonical =
        lines({"<Settings>", "  <Contents>", "    <Count>1</Count>", "    <0></0>", "    <1>a</1>",
               "  </Contents>", "</Settings>"});
    // Replaces only the first occurrence of `from`, so each variant changes one spot in the
    // canonical text.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = canonical;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    ASSERT_EQ(qel::settings_text::readArrayText(canonical, "Contents"), (StringArray{"", "a"}));
    for (const std::string& text :
         {replaced("<Count>1", "<Count>01"), replaced("<Count>1", "<Count>2"),
          replaced("<Count>1", "<Count>0"), replaced("<1>a</1>", "<2>a</2>"),
          replaced("<1>a</1>", "<1>a</1><1>b</1>"), replaced("<Contents>", "<contents>"),
          replaced("</Settings>", "</Settings> "), replaced("<0></0>", "<0>a</0 >"),
          replaced("  </Contents>", "  </Contents>\r\n  <Contents>"),
          replaced("<Count>1</Count>", "<COUNT>1</count>")}) {
        // Every variant is a text the direct reader declines and leaves to the store: a padded or
        // wrong Count, a missing or repeated index, a changed case, trailing bytes, a space in an
        // end tag, or a repeated section.
        EXPECT_FALSE(qel::settings_text::readArrayText(text, "Contents").has_value()) << text;
    }
}

TEST(SettingsDelete, RenumbersEntriesAndDropsEmptySections) {
    cSettings settings;
    settings.SaveSetting("a", "1");
    settings.SaveSetting("b", "2");
    settings.SaveSetting("only", "x", "Lonely");
    settings.SaveSetting("c", "3");
    // The key is found regardless of case; a key that is missing, or one looked for in the wrong
    // section, leaves the store as it was.
    settings.DeleteSetting("B");
    settings.DeleteSetting("missing");
    settings.DeleteSetting("a", "Lonely");
    EXPECT_EQ(settings.getXML(),
              lines({"<Settings>", "  <Common>", "    <a>1</a>", "    <c>3</c>", "  </Common>",
                     "  <Lonely>", "    <only>x</only>", "  </Lonely>", "</Settings>"}));

    // Deleting the only entry of Lonely drops the section itself, as ListSections(true) shows.
    settings.DeleteSetting("only", "LONELY");
    // c is replaced in place and d is added after it.
    settings.SaveSetting("c", "4");
    settings.SaveSetting("d", "5");
    EXPECT_EQ(settings.ListSections(true), (StringArray{"", "Common"}));
    EXPECT_EQ(settings.getXML(), lines({"<Settings>", "  <Common>", "    <a>1</a>", "    <c>4</c>",
                                        "    <d>5</d>", "  </Common>", "</Settings>"}));
}

TEST(SettingsDelete, AnEntryListedTwiceLeavesBothSections) {
    cSettings settings;
    ASSERT_TRUE(settings.LoadXML("<S><a>1</a></S><S><b>2</b><c>3</c></S>"));
    settings.SaveSetting("b", "4", "S");  // b is now listed in the first S too
    // b goes from both sections named S; both stay, since each still holds an entry.
    settings.DeleteSetting("b", "S");
    EXPECT_EQ(settings.getXML(), lines({"<Settings>", "  <S>", "    <a>1</a>", "  </S>", "  <S>",
                                        "    <c>3</c>", "  </S>", "</Settings>"}));
}

TEST(SettingsFile, SaveReplacesALongerFileAndLoadsBack) {
    tornel::test::TempFolder folder;
    const std::string path = folder.file("Settings.xml");
    // The file is made much longer than the text written below, so an exact match after saving
    // shows that no old bytes were left behind.
    writeFile(path, std::string(100000, 'x'));

    cSettings settings;
    settings.SaveSetting("Timeout", int64_t{1500});
    // Saving adds a FileInfo section to the store itself, not only to the file, as ListSections
    // shows.
    settings.SaveSettings(path);
    EXPECT_EQ(readFile(path), settings.getXML());
    EXPECT_EQ(settings.ListSections(), (StringArray{"", "FileInfo"}));

    cSettings loaded;
    ASSERT_TRUE(loaded.LoadSettings(path));
    EXPECT_EQ(loaded.getXML(), settings.getXML());
    EXPECT_EQ(loaded.GetSetting("XMLSettingsVer", qel::Missing{}, "FileInfo"), Variant("2.4"));
    EXPECT_EQ(loaded.GetSetting("AppBuild", qel::Missing{}, "FileInfo"), Variant("246"));
    EXPECT_EQ(loaded.GetSetting("AppName", qel::Missing{}, "FileInfo"), Variant("QEL"));
    const Variant lastSaved = loaded.GetSetting("LastSaved", qel::Missing{}, "FileInfo");
    // LastSaved must be a date that parseDate accepts.
    EXPECT_TRUE(qel::parseDate(std::get<std::string>(lastSaved)))
        << std::get<std::string>(lastSaved);
}

TEST(SettingsFile, FailedLoadsAndSavesKeepTheStore) {
    tornel::test::TempFolder folder;
    cSettings settings;
    settings.SaveSetting("kept", "yes");
    EXPECT_FALSE(settings.LoadSettings(folder.file("missing.xml")));
    // A folder path fails like a missing file, and the store keeps its entries.
    EXPECT_FALSE(settings.LoadSettings(folder.path()));
    EXPECT_EQ(settings.GetSetting("kept"), Variant("yes"));

    // Saving into a folder that does not exist still adds FileInfo to the store.
    settings.SaveSettings(folder.file("no/such/folder/Settings.xml"));
    EXPECT_EQ(settings.ListSections(), (StringArray{"", "FileInfo"}));

    writeFile(folder.file("empty.xml"), "");
    // An empty file loads as complete and leaves the store empty.
    EXPECT_TRUE(settings.LoadSettings(folder.file("empty.xml")));
    EXPECT_EQ(settings.getXML(), "<Settings>\r\n</Settings>");
}
