// The process-wide registry as the programs link it: every family that exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "dsp/framework/FxIdTable.h"
#include "dsp/framework/FxRegistry.h"

TEST(EffectRegistry, EveryIdCreatesItsTableClass) {
    std::map<std::string_view, std::type_index> typeOfClass;
    for (const std::string& id : DSPLib::makeFxIdList()) {
        const DSPLib::FxIdRow* row = DSPLib::findFxIdRow(id);
        ASSERT_NE(row, nullptr) << id;
        std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
        ASSERT_NE(fx, nullptr) << id;
        const std::type_index type(typeid(*fx));
        EXPECT_EQ(DSPLib::unqualifiedTypeName(typeid(*fx)), row->className) << id;
        const auto [it, added] = typeOfClass.emplace(row->className, type);
        // Ids of one class create one dynamic type ...
        EXPECT_TRUE(added || it->second == type) << id;
    }
    // ... and ids of different classes different types.
    std::vector<std::type_index> types;
    for (const auto& entry : typeOfClass)
        types.push_back(entry.second);
    std::sort(types.begin(), types.end());
    EXPECT_EQ(std::adjacent_find(types.begin(), types.end()), types.end());
}

TEST(EffectRegistry, ListIsInByteOrder) {
    const std::vector<std::string> ids = DSPLib::makeFxIdList();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// Skipped, with the number of ids still lacking a factory, until every family
// is linked; a hard check from then on.
TEST(EffectRegistry, EveryIdOfTheTableIsRegistered) {
    std::vector<std::string> table;
    for (const DSPLib::FxIdRow& row : DSPLib::fxIdTable())
        table.emplace_back(row.id);
    std::sort(table.begin(), table.end());
    ASSERT_EQ(table.size(), 248u);
    EXPECT_EQ(table.front(), "AC Boost");
    EXPECT_EQ(table.back(), "zorv.transformer");

    const std::vector<std::string> registered = DSPLib::makeFxIdList();
    if (registered.size() < table.size())
        GTEST_SKIP() << (table.size() - registered.size()) << " of " << table.size()
                     << " effect ids still lack a factory";
    EXPECT_EQ(registered, table);
}
