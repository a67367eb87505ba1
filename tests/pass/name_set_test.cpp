#include "pass/name_set.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace quillmark {
namespace {

// Random sets, erases and finds over a small alphabet of names (so that names come
// back after being erased, erasures shift long runs of slots, and the bytes of
// erased names are dropped several times), played against a std::map.
TEST(NameSet, AgreesWithAMapThroughGrowthAndErasure) {
    std::mt19937 random(20261218);
    NameSet set;
    std::map<std::string, NameSet::State> reference;
    auto name = [&random] {
        const int n = static_cast<int>(random() % 3000);
        // Empty, short, exactly 8 and long names, sharing their first bytes.
        switch (n % 4) {
            case 0: return n == 0 ? std::string() : std::string(static_cast<std::size_t>(n % 7), 'a');
            case 1: return "IMG_" + std::to_string(n);
            case 2: return std::string("1234567").append(1, static_cast<char>('A' + n % 26));
            default: return std::string(40, 'x') + std::to_string(n) + "\xe7\x85\xa7";
        }
    };
    for (int step = 0; step < 200000; ++step) {
        const std::string key = name();
        const unsigned op = random() % 10;
        if (op < 4) {
            set.Set(key, NameSet::State::exists);
            reference[key] = NameSet::State::exists;
        } else if (op < 5) {
            set.Set(key, NameSet::State::absent);
            reference[key] = NameSet::State::absent;
        } else if (op < 8) {
            set.Erase(key);
            reference.erase(key);
        } else {
            const auto found = reference.find(key);
            ASSERT_EQ(set.Find(key), found == reference.end() ? NameSet::State::unknown : found->second)
                << "name \"" << key << "\" at step " << step;
        }
        if (step == 1000) set.Reserve(5000);  // growing in the middle keeps every name
    }
    ASSERT_EQ(set.size(), reference.size());
    std::map<std::string, NameSet::State> held;
    set.ForEach([&held](std::string_view key, NameSet::State state) {
        EXPECT_TRUE(held.emplace(std::string(key), state).second) << "\"" << key << "\" held twice";
        return true;
    });
    EXPECT_EQ(held, reference);
}

}  // namespace
}  // namespace quillmark
