#include "platform/web_address.h"

namespace quillmark::platform {

bool IsWebAddress(std::u16string_view address) {
    if (address.find(u'\0') != std::u16string_view::npos) return false;
    for (std::u16string_view scheme : {std::u16string_view(u"http://"), std::u16string_view(u"https://")}) {
        if (address.size() <= scheme.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < scheme.size() && same; ++i) {
            char16_t unit = address[i];
            if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
            same = unit == scheme[i];
        }
        if (same) return true;
    }
    return false;
}

}  // namespace quillmark::platform
