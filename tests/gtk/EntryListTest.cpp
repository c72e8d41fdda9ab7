// The list's own store of entries and its model, against a plain vector of texts: appends,
// rewrites that grow, shrink or keep a text's length, texts longer than a block, and the
// packing that drops the texts rewritten entries no longer hold.
#include <gtest/gtest.h>
#include <gtkmm/stringobject.h>

#include <random>
#include <string>
#include <vector>

#include "platform/gtk/EntryList.h"

namespace tarvane::gtk::testing {
namespace {

void expectSame(const EntryList& list, const std::vector<Text>& expected) {
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(Text(list.at(i)), expected[i]) << "entry " << i;
    }
}

Text textOf(std::mt19937& random, std::size_t length) {
    Text text(length, u'\0');
    for (char16_t& unit : text) {
        // NULs, stray-byte stand-ins and halves of pairs among them: every unit is kept.
        unit = static_cast<char16_t>(random() % 0x10000);
    }
    return text;
}

TEST(GtkEntryList, KeepsEveryTextExactlyThroughAppendsRewritesAndPacking) {
    std::mt19937 random(20240611);
    EntryList list;
    std::vector<Text> expected;
    // Short and long (past one block of 32,768 units), empty ones among them.
    const auto length = [&]() -> std::size_t {
        const unsigned kind = random() % 20;
        return kind == 0 ? 0 : kind == 1 ? 30000 + random() % 40000 : random() % 300;
    };
    for (int i = 0; i < 3000; ++i) {
        expected.push_back(textOf(random, length()));
        list.append(expected.back());
    }
    expectSame(list, expected);
    // Rewrites by the tens of thousands: many times the live texts, so the store must pack.
    for (int i = 0; i < 40000; ++i) {
        const std::size_t at = random() % expected.size();
        const std::size_t old = expected[at].size();
        const unsigned kind = random() % 3;
        const std::size_t size = kind == 0   ? old
                                 : kind == 1 ? old / 2
                                             : old + 1 + random() % (i % 97 == 0 ? 50000 : 200);
        expected[at] = textOf(random, size);
        list.set(at, expected[at]);
        if (i % 5000 == 0) {
            expectSame(list, expected);
        }
    }
    expectSame(list, expected);
    for (int i = 0; i < 100; ++i) {
        expected.push_back(textOf(random, length()));
        list.append(expected.back());
    }
    expectSame(list, expected);

    list.clear();
    expected.clear();
    expectSame(list, expected);
    list.append(u"/home/u/again");
    EXPECT_EQ(Text(list.at(0)), u"/home/u/again");
}

// An empty text right behind a block filled to its last unit, and texts of exactly a block.
TEST(GtkEntryList, EmptyTextsAndBlocksFilledToTheirLastUnit) {
    std::mt19937 random(7);
    EntryList list;
    std::vector<Text> expected;
    const auto add = [&](std::size_t length) {
        expected.push_back(textOf(random, length));
        list.append(expected.back());
    };
    // Sixteen blocks of 32,768 units, each full: as many as the store first makes room for.
    for (int i = 0; i < 16 * 128; ++i) {
        add(256);
    }
    add(0);
    expectSame(list, expected);  // before any later text starts a block
    add(5);
    add(0);
    add(32768);
    add(0);
    expectSame(list, expected);
    for (std::size_t at : {std::size_t{2048}, std::size_t{2049}, std::size_t{0}}) {
        expected[at] = Text();
        list.set(at, Text());
    }
    expected[2050] = textOf(random, 9);
    list.set(2050, expected[2050]);
    expectSame(list, expected);
    // Rewritten over and over, so that the store packs itself with the empty texts in it.
    for (int round = 0; round < 40; ++round) {
        for (std::size_t at = 1; at < 128; ++at) {
            expected[at] = textOf(random, 300 + round);
            list.set(at, expected[at]);
        }
    }
    expectSame(list, expected);
}

TEST(GtkEntryList, TheModelShowsWhatItWasToldOfAndMakesEachRowWhenAsked) {
    EntryList list;
    GListModel* model = list.model();
    EXPECT_EQ(g_list_model_get_item_type(model), Gtk::StringObject::get_type());
    list.append(u"/tmp/a");
    list.append(Text(u"/tmp/b\0c", 8));
    EXPECT_EQ(g_list_model_get_n_items(model), 0u);  // not told yet
    EXPECT_EQ(g_list_model_get_item(model, 0), nullptr);
    list.showAppended();
    ASSERT_EQ(g_list_model_get_n_items(model), 2u);
    const auto row = [&](guint position) -> std::string {
        auto* item = static_cast<GObject*>(g_list_model_get_item(model, position));
        if (item == nullptr) {
            return "(none)";
        }
        // The caller holds the row's one reference: the model keeps none and owes none.
        EXPECT_EQ(item->ref_count, 1u);
        const auto text = std::dynamic_pointer_cast<Gtk::StringObject>(Glib::wrap(item));
        return text ? std::string(text->get_string()) : "(not a string)";
    };
    EXPECT_EQ(row(0), "/tmp/a");
    EXPECT_EQ(row(1),
              "/tmp/b\xEF\xBF\xBD"
              "c");  // a NUL cannot be shown
    EXPECT_EQ(row(2), "(none)");
    list.set(0, u"/tmp/rewritten");
    EXPECT_EQ(row(0), "/tmp/rewritten");

    // The model outlives the list that fills it only as an empty model.
    g_object_ref(model);
    {
        EntryList gone;
        g_object_unref(model);
        model = G_LIST_MODEL(g_object_ref(gone.model()));
        gone.append(u"/tmp/x");
        gone.showAppended();
    }
    EXPECT_EQ(g_list_model_get_n_items(model), 0u);
    EXPECT_EQ(g_list_model_get_item(model, 0), nullptr);
    g_object_unref(model);
}

}  // namespace
}  // namespace tarvane::gtk::testing
