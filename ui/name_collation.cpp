#include "ui/name_collation.h"

#include <algorithm>
#include <cwchar>
#include <numeric>
#include <string>
#include <thread>

#include "ui/text_convert.h"

namespace quillmark::ui {
namespace {

// All keys of a listing in one buffer: one allocation instead of one per name.
struct KeyStore {
    std::vector<wchar_t> units;
    std::vector<std::size_t> begin;  // key i is units[begin[i], begin[i + 1])

    std::wstring_view Key(std::uint32_t i) const {
        return {units.data() + begin[i], begin[i + 1] - begin[i]};
    }
};

void ComputeKeys(const FileNameList& names, std::size_t from, std::size_t to, KeyStore& store) {
    store.begin.reserve(to - from + 1);
    store.units.reserve((to - from) * 24);
    std::wstring key;
    for (std::size_t i = from; i < to; ++i) {
        const std::wstring text = DisplayText(names[i]);
        std::size_t length = std::wcsxfrm(nullptr, text.c_str(), 0);
        key.resize(length + 1);
        std::wcsxfrm(key.data(), text.c_str(), length + 1);
        store.begin.push_back(store.units.size());
        store.units.insert(store.units.end(), key.data(), key.data() + length);
    }
    store.begin.push_back(store.units.size());
}

}  // namespace

std::vector<std::uint32_t> CollationOrder(const FileNameList& names) {
    const std::size_t count = names.size();
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    if (count < 2) return order;

    // Collation keys are the costly part; with a large folder the two halves are
    // computed side by side (the locale is only read here).
    const std::size_t half = count >= 20000 ? count / 2 : count;
    KeyStore first, second;
    if (half < count) {
        std::thread helper([&] { ComputeKeys(names, half, count, second); });
        ComputeKeys(names, 0, half, first);
        helper.join();
    } else {
        ComputeKeys(names, 0, count, first);
    }
    auto key = [&](std::uint32_t i) { return i < half ? first.Key(i) : second.Key(static_cast<std::uint32_t>(i - half)); };

    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        int byKey = key(a).compare(key(b));
        if (byKey != 0) return byKey < 0;
        return names[a] < names[b];
    });
    return order;
}

}  // namespace quillmark::ui
