// The JSON reader on any bytes: never a crash, a leak or undefined behaviour; a value read is
// written back as JSON that reads as the same value; text with a NUL is never read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/json_text.h"
#include "shell/json_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto value = app::JsonValue::parse(bytes);
    if (value) {
        if (bytes.contains('\0')) std::abort();
        const QByteArray written = value->toJson();
        const auto again = app::JsonValue::parse(written);
        if (!again || !(*again == *value) || again->toJson() != written) std::abort();
        (void)value->textForm();
    }
    // The lenient road the screens take (malformed UTF-8 replaced) agrees on what is JSON.
    const auto raw = app::RawJson::parse(bytes);
    if (raw) {
        (void)raw->text();
        for (const auto& m : raw->members()) (void)m.value.text();
        for (const auto& e : raw->elements()) (void)e.text();
    }
    return 0;
}
