// libFuzzer target for the image-list record reader. Input that starts with "TQNR" is read
// as a record; any other input patches a valid record (chosen by the first byte: plain, with
// a packed entry table, delay-loaded, with the strip's pixels packed, with the strip file
// packed) at the offsets it names, so that the fuzzer reaches the body reader with records
// that pass the header checks. A record is either refused, leaving the
// collection as it was, or taken whole: then every image has its position, key and cell,
// and the list writes and reads back to the same keys and tags.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pelisk2012/imaging/huffman.h"
#include "pelisk2012/imaging/image_lists.h"
#include "platform/base/error.h"

namespace {

using namespace pelisk;

enum class Seed { plain, packed_entries, delay_loaded, packed_pixels, packed_file };

std::vector<std::uint8_t> make_record(Seed seed) {
    const bool packed = seed == Seed::packed_entries;
    auto lists = vb::make_ref<cImageLists>();
    auto list = lists->Add(6, 3, "seed", 1);
    auto images = list->Images();
    for (int i = 0; i < 3; ++i) {
        c32bppDIB picture;
        picture.InitializeDIB(6, 3);
        for (int b = 0; b < 6 * 3 * 4; ++b) picture.BitsPointer()[b] = static_cast<std::uint8_t>(b % 4 == 3 ? 255 : b * (i + 3));
        std::int32_t mode = 1;
        vb::Ref<cListImage> result;
        images->AddImageDIB(&picture, 0, i == 1 ? std::string() : "k" + std::to_string(i),
                            packed && i == 2 ? std::string(600, 't') : "tag", false, mode, result);
    }
    images->DelayLoaded(seed == Seed::delay_loaded);
    std::vector<std::uint8_t> record;
    lists->ExportImageList(1, record);
    if (seed == Seed::packed_pixels || seed == Seed::packed_file) {
        const std::size_t t = static_cast<std::size_t>(record[8] | record[9] << 8) - 1;
        std::vector<std::uint8_t> block;
        cHuffman coder;
        if (seed == Seed::packed_pixels) {
            coder.PackPixels(images->ImageStrip().get(), {}, block);
        } else {
            coder.PackPixels(nullptr, std::span(record).subspan(t + 7), block);
        }
        record.resize(t + 7);
        record[t + 6] = seed == Seed::packed_pixels ? 1 : 2;
        record.insert(record.end(), block.begin(), block.end());
    }
    lists->Clear();
    return record;
}

void check(cImageLists& lists, const std::vector<std::uint8_t>& record) {
    const std::int32_t before = lists.Count();
    std::string key;
    vb::Ref<cImageList> list;
    try {
        list = lists.ImportImageList(record, key);
    } catch (const vb::Error&) {
    }
    if (!list) {
        if (lists.Count() != before) std::abort();
        return;
    }
    if (lists.Count() != before + 1) std::abort();
    auto images = list->Images();
    std::vector<std::string> keys, tags;
    for (int i = 1; i <= images->Count(); ++i) {
        auto image = images->Item(i);
        if (!image || image->Index() != i) std::abort();
        keys.push_back(image->Key());
        tags.push_back(image->Tag());
        if (!keys.back().empty() && images->IsKeyAssigned(keys.back()) != i) std::abort();
    }
    try {
        if (images->Count() > 0) {
            std::vector<std::uint8_t> again;
            lists.ExportImageList(lists.Count(), again);
            std::string key2;
            auto copy = lists.ImportImageList(again, key2);
            if (!copy || copy->Images()->Count() != images->Count()) std::abort();
            for (int i = 1; i <= images->Count(); ++i) {
                if (copy->Images()->Item(i)->Key() != keys[static_cast<std::size_t>(i - 1)] ||
                    copy->Images()->Item(i)->Tag() != tags[static_cast<std::size_t>(i - 1)]) {
                    std::abort();
                }
            }
        }
    } catch (const vb::Error&) {
        // A tag too long for a record's length word cannot be written again.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> seeds[] = {
        make_record(Seed::plain), make_record(Seed::packed_entries), make_record(Seed::delay_loaded),
        make_record(Seed::packed_pixels), make_record(Seed::packed_file)};
    auto lists = vb::make_ref<cImageLists>();
    lists->Add(6, 3, "seed");
    if (size >= 4 && data[0] == 'T' && data[1] == 'Q' && data[2] == 'N' && data[3] == 'R') {
        check(*lists, std::vector<std::uint8_t>(data, data + size));
    } else if (size >= 1) {
        std::vector<std::uint8_t> record = seeds[data[0] % 5];
        // Patches of three bytes: offset (16 bits) and the new byte.
        for (std::size_t i = 1; i + 3 <= size; i += 3) {
            const std::size_t at = (data[i] | data[i + 1] << 8) % record.size();
            record[at] = data[i + 2];
        }
        if (data[0] & 0x80) record.resize(record.size() * data[size - 1] / 256);
        check(*lists, record);
    }
    lists->Clear();
    return 0;
}
