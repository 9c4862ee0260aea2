/*
 * Exercises a list of shared variants that is itself a model: changing it, the events it raises,
 * and reading and writing it as JSON. Items are told apart by pointer, not by content, and live as
 * long as someone holds them. Reading JSON needs a factory that makes an empty item per entry; the
 * collection then fills the item from the entry, appends it and raises "add". One recorder usually
 * listens to all four events, so their order across kinds can be checked as well.
 */
#include "import/QzModel/QzCollection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/import/QzModel/TestModels.h"

using zorv::test::parseJson;
using zorv::test::Recorder;
using zorv::test::SeenEvent;
using zorv::test::TestModel;

namespace {
const char kListener = 'l';
const void* const id = &kListener;

// An item model with one Int member "n", counting its deletions.
std::unique_ptr<TestModel> makeItem(int32_t n, int* deletions = nullptr) {
    // The first argument supplies the default members, so "n" exists with 0 before it is set. The
    // counter behind the second argument must outlive the item, which still uses it when deleted.
    auto item = makeModel<TestModel>(
        [] {
            QzValueMap members;
            members["n"] = makeIntVariant(0);
            return members;
        },
        deletions);
    item->set("n", makeIntVariant(n));
    return item;
}

// Ownership of the model moves into the variant, so the item is deleted when the last pointer to
// that variant goes.
QzVariantPtr itemValue(int32_t n, int* deletions = nullptr) { return makeModelVariant(makeItem(n, deletions)); }

// Meant for variants that hold a model with an "n"; nsOf applies it to every item, so it suits
// only lists made entirely of such items.
int32_t nOf(const QzVariantPtr& item) { return variantToModel(item)->getInt("n"); }

std::vector<int32_t> nsOf(const QzCollection& collection) {
    std::vector<int32_t> out;
    for (const auto& item : collection.collectionItems())
        out.push_back(nOf(item));
    return out;
}

// Subscribes to the four collection events.
void listen(QzCollection& collection, Recorder& recorder) {
    for (const char* event : {"add", "remove", "exchange", "reset"})
        collection.on(event, id, recorder.callback());
}

int32_t intArg(const SeenEvent& event, const char* key) { return variantToInt(variantMapGet(event.args, key)); }

// Makes item models for JSON entries; "skip": true gives none and "throw": true throws.
class ItemFactory : public QzCollection::ItemFactory {
public:
    std::unique_ptr<QzModel> createItem(const Json::Value& item) override {
        // Counts before anything can return or throw, so skipped and failing entries are included.
        ++made;
        // A missing key reads as null, which is false, so entries without "throw" and "skip" reach
        // the last line.
        if (item["throw"].asBool())
            throw std::runtime_error("cannot make this item");
        if (item["skip"].asBool())
            return nullptr;
        // Returned with "n" at 0; the entry's own value has to come from the collection reading
        // the JSON into it.
        return makeItem(0);
    }
    int made = 0;
};
}  // namespace

TEST(QzCollection, IsAModelWithoutMembersWhoseResetKeepsItsItems) {
    auto collection = makeEmptyCollection();
    EXPECT_EQ(collection->className(), "QzCollection");
    EXPECT_TRUE(collection->defaults().empty());
    EXPECT_EQ(collection->factory(), nullptr);
    collection->append(itemValue(1));
    collection->reset();
    // The inherited reset concerns members, not items. It is a different thing from the "reset"
    // event that setItems raises.
    EXPECT_EQ(collection->collectionSize(), 1);

    const QzVariantPtr wrapped = makeCollectionVariant();
    // The variant still owns the model, so this pointer is good only while `wrapped` lives.
    auto* inner = dynamic_cast<QzCollection*>(variantToModel(wrapped));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(wrapped->type, QzVariant::Model);
    EXPECT_EQ(inner->collectionSize(), 0);
    EXPECT_EQ(wrapped->toString(), "QzCollection");
}

TEST(QzCollection, AnItemIsHeldOnceByPointer) {
    auto collection = makeEmptyCollection();
    Recorder recorder;
    listen(*collection, recorder);
    const QzVariantPtr shared = itemValue(1);
    collection->append(shared);
    collection->append(shared);
    EXPECT_EQ(collection->collectionSize(), 1);
    // The second append raised no event either, so listeners do not hear of an item that was
    // already there.
    EXPECT_EQ(recorder.seen.size(), 1u);

    collection->append(itemValue(2));
    collection->insertAt(shared, 2);  // held at 0: stays there
    EXPECT_EQ(nsOf(*collection), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(recorder.seen.size(), 2u);

    // Equal contents, distinct values: two items.
    const QzVariantPtr a = makeIntVariant(7);
    const QzVariantPtr b = makeIntVariant(7);
    collection->append(a);
    collection->append(b);
    EXPECT_EQ(collection->collectionSize(), 4);
    EXPECT_EQ(collection->indexOf(b), 3);
    // A new variant with the same 7 is not found, because the search compares pointers.
    EXPECT_EQ(collection->indexOf(makeIntVariant(7)), -1);
    EXPECT_EQ(collection->collectionItemAt(0), shared);
}

TEST(QzCollection, EventsOfEveryChange) {
    auto collection = makeEmptyCollection();
    Recorder recorder;
    listen(*collection, recorder);
    const QzVariantPtr one = itemValue(1);
    const QzVariantPtr two = itemValue(2);
    const QzVariantPtr three = itemValue(3);
    collection->append(one);
    collection->append(two);
    collection->insertAt(three, 1);
    ASSERT_EQ(nsOf(*collection), (std::vector<int32_t>{1, 3, 2}));
    collection->exchange(0, 2);
    ASSERT_EQ(nsOf(*collection), (std::vector<int32_t>{2, 3, 1}));
    collection->removeAt(1);
    collection->removeItem(one);
    // By now the list is just {2}, so removing the same item again finds nothing and raises no
    // seventh event.
    collection->removeItem(one);  // no longer held: nothing
    ASSERT_EQ(nsOf(*collection), (std::vector<int32_t>{2}));

    struct Expected {
        const char* name;
        QzVariantPtr item;
        int32_t index;
    };
    // Indexes are those at the moment of each change: `one` began at 0, was exchanged to 2, and
    // moved down to 1 when `three` was removed. The item and index in the "exchange" row are
    // placeholders, since that event carries two indexes instead.
    const Expected expected[] = {{"add", one, 0}, {"add", two, 1},    {"add", three, 1},
                                 {"exchange", nullptr, 0}, {"remove", three, 1}, {"remove", one, 1}};
    // Stops the test on a wrong count, because the loop below would otherwise read past the
    // recorded events.
    ASSERT_EQ(recorder.seen.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const SeenEvent& event = recorder.seen[i];
        EXPECT_EQ(event.name, expected[i].name);
        EXPECT_EQ(event.id, id);
        if (event.name == "exchange") {
            EXPECT_EQ(event.args.size(), 2u);
            EXPECT_EQ(intArg(event, "index1"), 0);
            EXPECT_EQ(intArg(event, "index2"), 2);
            continue;
        }
        EXPECT_EQ(event.args.size(), 2u);
        EXPECT_EQ(variantMapGet(event.args, "item"), expected[i].item);
        EXPECT_EQ(variantMapGet(event.args, "index")->type, QzVariant::Int);
        EXPECT_EQ(intArg(event, "index"), expected[i].index);
    }
}

TEST(QzCollection, SetItemsRaisesOnlyResetAndChecksNoDuplicates) {
    auto collection = makeEmptyCollection();
    collection->append(itemValue(1));
    Recorder recorder;
    listen(*collection, recorder);
    const QzVariantPtr item = itemValue(5);
    collection->setItems({item, item});
    // Unlike append, setItems takes the list as it is, so the same pointer may stand in it twice.
    EXPECT_EQ(nsOf(*collection), (std::vector<int32_t>{5, 5}));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].name, "reset");
    EXPECT_TRUE(recorder.seen[0].args.empty());

    // Its own list, given back: kept as it was.
    collection->setItems(collection->collectionItems());
    EXPECT_EQ(collection->collectionSize(), 2);
}

TEST(QzCollection, ARemovedItemLivesWhileTheListenerHoldsIt) {
    int deletions = 0;
    auto collection = makeEmptyCollection();
    // Passed as a temporary, which leaves the collection as the item's sole holder.
    collection->append(itemValue(4, &deletions));
    int32_t seenN = -1;
    int deletionsDuringEvent = -1;
    QzVariantPtr kept;
    collection->on("remove", id, [&](std::string, const void*, const QzValueMap& args) {
        seenN = nOf(variantMapGet(args, "item"));
        deletionsDuringEvent = deletions;
        // Copying the pointer out of the arguments keeps the item alive after the event, when the
        // collection has let go of it.
        kept = variantMapGet(args, "item");
    });
    collection->removeAt(0);
    EXPECT_EQ(seenN, 4);
    EXPECT_EQ(deletionsDuringEvent, 0);
    EXPECT_EQ(collection->collectionSize(), 0);
    EXPECT_EQ(deletions, 0) << "the listener still holds it";
    // Drops the last reference, and the item is deleted right here, not at the end of the test.
    kept = nullptr;
    EXPECT_EQ(deletions, 1);
}

TEST(QzCollection, IndexesOutsideTheListChangeNothing) {
    auto collection = makeEmptyCollection();
    collection->append(itemValue(1));
    collection->append(itemValue(2));
    Recorder recorder;
    listen(*collection, recorder);

    // With two items, 2 is the first index past the end, and the extremes catch index arithmetic
    // that would overflow.
    for (int32_t bad : {-1, 2, 1000, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(collection->collectionItemAt(bad), nullptr);
        collection->removeAt(bad);
        // The bad index is tried in both places; one valid index is not enough for an exchange.
        collection->exchange(bad, 0);
        collection->exchange(1, bad);
    }
    // Here 2 is left out, because inserting at the size is allowed and appends, as the last lines
    // show.
    for (int32_t bad : {-1, 3, INT32_MAX})
        collection->insertAt(itemValue(9), bad);
    EXPECT_EQ(nsOf(*collection), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(recorder.seen.empty());

    collection->insertAt(itemValue(3), 2);  // the size itself appends
    EXPECT_EQ(nsOf(*collection), (std::vector<int32_t>{1, 2, 3}));
}

TEST(QzCollection, FromJsonAppendsOneReadItemPerEntry) {
    auto collection = makeEmptyCollection();
    ItemFactory factory;
    // The collection gets just a pointer; the factory stays a local of the test.
    collection->setFactory(&factory);
    collection->append(itemValue(1));
    collection->append(itemValue(2));
    // Each item is read before it is added: its "n" is there at "add".
    std::vector<int32_t> seen;
    std::vector<int32_t> indexes;
    collection->on("add", id, [&](std::string, const void*, const QzValueMap& args) {
        seen.push_back(nOf(variantMapGet(args, "item")));
        indexes.push_back(variantToInt(variantMapGet(args, "index")));
    });
    collection->fromJson(parseJson(R"({"items": [{"n": 10}, {"n": 11}, {"n": 12}]})"));
    EXPECT_EQ(nsOf(*collection), (std::vector<int32_t>{1, 2, 10, 11, 12}));
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 11, 12}));
    // The new items go in at 2, 3 and 4, behind the two already there: reading JSON adds to the
    // list and does not replace it.
    EXPECT_EQ(indexes, (std::vector<int32_t>{2, 3, 4}));
}

TEST(QzCollection, FromJsonAddsNothingFromEmptyOrMalformedInput) {
    // In turn: an empty list, no "items", "items" that is an object or a string, a top level that
    // is not an object, and a list whose entries are not objects.
    const char* const inputs[] = {R"({"items": []})", R"({})", R"({"items": {"n": 1}})", R"({"items": "x"})",
                                  R"([{"n": 1}])", R"("items")", R"({"items": [1, "two", null, [], true]})"};
    for (const char* text : inputs) {
        SCOPED_TRACE(text);
        // A new collection for each text, so that an item wrongly added by one input cannot
        // disturb the next.
        auto collection = makeEmptyCollection();
        ItemFactory factory;
        collection->setFactory(&factory);
        Recorder recorder;
        listen(*collection, recorder);
        collection->fromJson(parseJson(text));
        EXPECT_EQ(collection->collectionSize(), 0);
        EXPECT_TRUE(recorder.seen.empty());
        EXPECT_EQ(factory.made, 0) << "entries that are not objects reach no factory";
    }
}

TEST(QzCollection, FromJsonWithoutAFactoryAddsNothing) {
    const Json::Value json = parseJson(R"({"items": [{"n": 1}]})");
    auto collection = makeEmptyCollection();
    collection->fromJson(json);
    EXPECT_EQ(collection->collectionSize(), 0);

    ItemFactory factory;
    collection->setFactory(&factory);
    // Passing null takes the factory away again, and the collection is back to adding nothing.
    collection->setFactory(nullptr);
    collection->fromJson(json);
    EXPECT_EQ(collection->collectionSize(), 0);
    EXPECT_EQ(factory.made, 0);
}

TEST(QzCollection, FactoryNullsAreSkippedAndAThrowKeepsWhatCameBefore) {
    auto collection = makeEmptyCollection();
    ItemFactory factory;
    collection->setFactory(&factory);
    collection->fromJson(parseJson(R"({"items": [{"n": 1}, {"skip": true}, {"n": 3}]})"));
    // The skipped entry leaves no gap: 3 follows 1 directly.
    EXPECT_EQ(nsOf(*collection), (std::vector<int32_t>{1, 3}));

    EXPECT_THROW(collection->fromJson(parseJson(R"({"items": [{"n": 4}, {"throw": true}, {"n": 6}]})")),
                 std::runtime_error);
    // There is no rollback: 4 was appended before the second entry threw, and 6 was never reached.
    EXPECT_EQ(nsOf(*collection), (std::vector<int32_t>{1, 3, 4}));
}

TEST(QzCollection, ToJsonWritesTheItemsAndLeavesNullsOut) {
    auto collection = makeEmptyCollection();
    EXPECT_EQ(collection->toJson(), parseJson(R"({"items": []})"));
    collection->append(itemValue(1));
    collection->append(nullptr);
    collection->append(makeStringVariant("text"));
    // A variant of model type with no model inside. It counts as an item but, like the null
    // pointer above, has nothing to write.
    collection->append(makeModelVariant(std::unique_ptr<QzModel>()));
    collection->append(itemValue(2));
    EXPECT_EQ(collection->collectionSize(), 5);
    // Of five items three are written, so positions in the JSON can differ from indexes in the
    // collection.
    EXPECT_EQ(collection->toJson(), parseJson(R"({"items": [{"n": 1}, "text", {"n": 2}]})"));
}

TEST(QzCollection, ReleasingTheCollectionDeletesTheItemsOnlyItHeld) {
    // Declared first and therefore destroyed last: `kept` deletes its item at the end of the test
    // and still counts it here.
    int deletions = 0;
    auto collection = makeEmptyCollection();
    collection->append(itemValue(1, &deletions));
    QzVariantPtr kept = itemValue(2, &deletions);
    collection->append(kept);
    // Lets go of the collection and with it of both items. The first had no other holder and is
    // deleted, while the second lives on through `kept` and can still be read.
    collection = nullptr;
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(nOf(kept), 2);
}
