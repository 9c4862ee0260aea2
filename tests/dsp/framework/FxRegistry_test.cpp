/*
 * Exercises the lookup from effect ids to factories in two ways. The free functions of DSPLib are
 * tested with the ids that the linked fill provides, while local FxRegistry objects start empty
 * and hold only what a test puts in. A default registry checks each registration against the id
 * table; one built with Check::none takes any id and class. Small effect classes supply a wrong
 * class, a failing constructor and a nested name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "dsp/framework/FxCommon.h"
#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/fxDummy.h"

using DSPLib::FxFactory;
using DSPLib::FxRegistry;

namespace {

class OtherFx : public FxCommon {
public:
    int32_t getNumParameters() override { return 0; }
};

// The throw imitates exhausted memory without having to use any up.
class FailingFx : public FxCommon {
public:
    FailingFx() { throw std::bad_alloc(); }
    int32_t getNumParameters() override { return 0; }
};

namespace inner {
class NestedFx : public FxCommon {
public:
    int32_t getNumParameters() override { return 0; }
};
}  // namespace inner

}  // namespace

// The framework's test binaries link the stub fill, which registers the pass-through alone.
TEST(FxRegistry, FrameworkAloneRegistersThePassThrough) {
    // Comparing whole vectors fixes the order of the ids as well as their number.
    const std::vector<std::string> expected{"Dummy", "zorv.filter", "zorv.postdistortion", "zorv.predistortion"};
    EXPECT_EQ(DSPLib::makeFxIdList(), expected);
}

TEST(FxRegistry, CreatesANewPassThroughPerCall) {
    std::vector<std::unique_ptr<IFxCommon>> made;
    // "Dummy" stands at both ends so that two calls with the same id are compared too, not just
    // calls with different ids.
    for (const char* id : {"Dummy", "zorv.filter", "zorv.postdistortion", "zorv.predistortion", "Dummy"}) {
        made.push_back(DSPLib::createFxById(id));
        // An ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(made.back(), nullptr) << id;
        EXPECT_EQ(typeid(*made.back()), typeid(fxDummy)) << id;
    }
    // All five objects are still alive here, so no address can have been reused and equal pointers
    // would mean a shared instance.
    for (size_t i = 0; i < made.size(); ++i)
        for (size_t j = i + 1; j < made.size(); ++j)
            EXPECT_NE(made[i].get(), made[j].get());
}

TEST(FxRegistry, UnknownIdsGiveNothing) {
    // Near misses of real ids: a space before or after, another case, one character more. The
    // lookup must match the whole id exactly.
    for (const char* id : {"jcm800", "", "Dummy ", " Dummy", "DUMMY", "dummy", "Dummy!", "zorv.Filter"}) {
        EXPECT_EQ(DSPLib::createFxById(id), nullptr) << '"' << id << '"';
        EXPECT_EQ(DSPLib::getFxSizeById(id), 0) << '"' << id << '"';
    }
    EXPECT_EQ(DSPLib::getFxSizeById("Dummy"), static_cast<int32_t>(sizeof(fxDummy)));
}

TEST(FxRegistry, RefusesIdsOutsideTheTableAndOtherClasses) {
    FxRegistry registry;
    EXPECT_TRUE(registry.tryRegister("Dummy", std::make_unique<FxFactory<fxDummy>>()));
    // Not in the table, a wrong case, a class the table does not name for the id, no factory.
    EXPECT_FALSE(registry.tryRegister("Dummy2", std::make_unique<FxFactory<fxDummy>>()));
    EXPECT_FALSE(registry.tryRegister("DUMMY", std::make_unique<FxFactory<fxDummy>>()));
    EXPECT_FALSE(registry.tryRegister("Dummy", std::make_unique<FxFactory<OtherFx>>()));
    EXPECT_FALSE(registry.tryRegister("JCM800", std::make_unique<FxFactory<fxDummy>>()));
    EXPECT_FALSE(registry.tryRegister("zorv.filter", nullptr));
    // The refused calls left no trace: no new id, and the OtherFx attempt did not displace the
    // factory that was already there.
    EXPECT_EQ(registry.ids(), std::vector<std::string>{"Dummy"});
    EXPECT_EQ(typeid(*registry.create("Dummy")), typeid(fxDummy));
}

TEST(FxRegistry, RegisteringAgainReplacesTheFactory) {
    FxRegistry registry;
    registry.add<fxDummy>("Dummy");
    // Kept for its address alone; nothing reads through it after the second add.
    const DSPLib::IFxFactory* first = registry.factory("Dummy");
    registry.add<fxDummy>("Dummy");
    EXPECT_NE(registry.factory("Dummy"), first);
    EXPECT_EQ(registry.count(), 1u);

    // A test registry holds stand-ins under any id, and a second registration wins.
    FxRegistry open(FxRegistry::Check::none);
    open.add<fxDummy>("JCM800");
    open.add<OtherFx>("JCM800");
    EXPECT_EQ(typeid(*open.create("JCM800")), typeid(OtherFx));
    EXPECT_EQ(open.sizeOf("JCM800"), static_cast<int32_t>(sizeof(OtherFx)));
}

#ifndef NDEBUG
TEST(FxRegistryDeathTest, RefusedRegistrationAsserts) {
    // In this style the child process runs the test binary afresh instead of carrying on from a
    // plain fork, which matters in a program that also starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FxRegistry registry;
    EXPECT_DEATH(registry.add<fxDummy>("Dumy"), "not in the effect id table");
    EXPECT_DEATH(registry.add<OtherFx>("zorv.filter"), "belongs to class fxDummy, not OtherFx");
}
#endif

TEST(FxRegistry, FactoryAnswersNullWhenMemoryRunsOut) {
    FxFactory<FailingFx> factory;
    EXPECT_EQ(factory.create(), nullptr);
    EXPECT_EQ(factory.className(), "FailingFx");
}

// The three types sit at different depths: global, in an unnamed namespace, and in a named one
// inside that.
TEST(FxRegistry, ClassNamesDropTheirNamespaces) {
    EXPECT_EQ(DSPLib::unqualifiedTypeName(typeid(fxDummy)), "fxDummy");
    EXPECT_EQ(DSPLib::unqualifiedTypeName(typeid(inner::NestedFx)), "NestedFx");
    EXPECT_EQ(DSPLib::unqualifiedTypeName(typeid(OtherFx)), "OtherFx");
}

// Plug-in hosts create instances from several threads; the first fill must
// happen once, whoever comes first. (A thread sanitizer build sees any race.)
TEST(FxRegistry, FirstFillFromManyThreads) {
    std::vector<std::thread> threads;
    // Ints rather than bools: vector<bool> packs its elements into shared words, so threads
    // writing neighbouring elements would race. Here each thread writes an int of its own.
    std::vector<int> made(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&made, t] { made[static_cast<size_t>(t)] = DSPLib::createFxById("zorv.filter") != nullptr; });
    // Joining first makes the threads' writes visible to the checks below.
    for (std::thread& thread : threads)
        thread.join();
    for (int ok : made)
        EXPECT_EQ(ok, 1);
    EXPECT_EQ(DSPLib::makeFxIdList().size(), 4u);
}
