// Encodings through ICU's converters (ucnv): UTF-8, UTF-16, Windows-1251,
// KOI8-R and whatever else ICU knows, by its names and aliases.
#include "Codec.h"

#include "Overwrite.h"
#include "Utf8.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

struct Callback {
    bool replace = false;
    uint64_t count = 0;
};

void ToUnicodeCallback(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                       UConverterCallbackReason reason, UErrorCode* err) {
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to substitute
    auto* cb = static_cast<Callback*>(const_cast<void*>(context));
    if (!cb->replace) return;  // stop: the error goes back to the caller
    ++cb->count;
    static const UChar kReplacement = 0xFFFD;
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

void FromUnicodeCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar* units, int32_t length,
                         UChar32 c, UConverterCallbackReason reason, UErrorCode* err) {
    if (reason > UCNV_IRREGULAR) return;
    auto* cb = static_cast<Callback*>(const_cast<void*>(context));
    if (!cb->replace) return;
    ++cb->count;
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, c, reason, err);
}

UConverter* Open(const std::string& name) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name.c_str(), &err);
    if (U_FAILURE(err)) {
        ucnv_close(c);
        return nullptr;
    }
    return c;
}

}  // namespace

bool FindEncoding(const std::string& name, Encoding& encoding) {
    if (name.empty()) return false;
    UConverter* c = Open(name);
    if (c == nullptr) return false;
    UErrorCode err = U_ZERO_ERROR;
    const char* canonical = ucnv_getName(c, &err);
    // Messages show the name users know (windows-1251, not ibm-5347_P100-1998).
    err = U_ZERO_ERROR;
    const char* shown = ucnv_getStandardName(canonical, "MIME", &err);
    if (shown == nullptr) {
        err = U_ZERO_ERROR;
        shown = ucnv_getStandardName(canonical, "IANA", &err);
    }
    encoding = Encoding{};
    encoding.name = shown != nullptr ? shown : canonical;
    const UConverterType type = ucnv_getType(c);
    // Their bytes for a character hang on what came before: pieces encoded
    // apart would give other bytes.
    encoding.stateful = type == UCNV_SCSU || type == UCNV_UTF7 || type == UCNV_ISO_2022 || type == UCNV_HZ ||
                        type == UCNV_IMAP_MAILBOX || type == UCNV_BOCU1 || type == UCNV_EBCDIC_STATEFUL ||
                        type == UCNV_LMBCS_1 || type == UCNV_LMBCS_2 || type == UCNV_LMBCS_3 ||
                        type == UCNV_LMBCS_4 || type == UCNV_LMBCS_5 || type == UCNV_LMBCS_6 ||
                        type == UCNV_LMBCS_8 || type == UCNV_LMBCS_11 || type == UCNV_LMBCS_16 ||
                        type == UCNV_LMBCS_17 || type == UCNV_LMBCS_18 || type == UCNV_LMBCS_19 ||
                        type == UCNV_ISCII;
    switch (type) {
    case UCNV_UTF8:
        encoding.utf8 = true;
        encoding.lineCuttable = true;
        encoding.unicode = true;
        break;
    case UCNV_UTF16_LittleEndian: encoding.utf16 = 1; encoding.unicode = true; break;
    case UCNV_UTF16_BigEndian: encoding.utf16 = 2; encoding.unicode = true; break;
    case UCNV_UTF16:
        encoding.utf16 = 3;
        encoding.unicode = true;
        encoding.writesBom = true;
        break;
    case UCNV_UTF32:
        encoding.utf32 = 3;
        encoding.unicode = true;
        encoding.writesBom = true;
        break;
    case UCNV_UTF32_LittleEndian: encoding.utf32 = 1; encoding.unicode = true; break;
    case UCNV_UTF32_BigEndian: encoding.utf32 = 2; encoding.unicode = true; break;
    case UCNV_UTF7: case UCNV_CESU8: case UCNV_SCSU:
    case UCNV_BOCU1: case UCNV_IMAP_MAILBOX:
        encoding.unicode = true;
        break;
    default: {
        encoding.unicode = std::strcmp(canonical, "gb18030") == 0 || std::strcmp(canonical, "GB18030") == 0;
        // One byte per character with NUL, line feed, carriage return and
        // space where ASCII has them (not EBCDIC): the bytes may be cut after them.
        if (ucnv_getMaxCharSize(c) == 1 && ucnv_getMinCharSize(c) == 1) {
            char bytes[8] = {};
            err = U_ZERO_ERROR;
            const UChar units[4] = {u'\n', u'\0', u'\r', u' '};
            const int32_t n = ucnv_fromUChars(c, bytes, sizeof bytes, units, 4, &err);
            encoding.lineCuttable = U_SUCCESS(err) && n == 4 && std::memcmp(bytes, "\n\0\r ", 4) == 0;
        }
    }
    }
    ucnv_close(c);
    return true;
}

const char* EncodingsNote() {
    return "ENC is any name ICU knows (uconv -l lists them): utf-8, cp1251 or\n"
           "windows-1251, koi8-r, iso-8859-5, utf-16le, utf-16be, utf-16...";
}

// UTF-8 takes the AVX2 codec where the processor has it, ICU's otherwise
// and for whatever the fast one does not take.
bool FastUtf8() {
    static const bool fast = Utf8Avx2Supported() && std::getenv("LUNORA_ICU_UTF8") == nullptr;
    return fast;
}

struct Decoder::State {
    UConverter* c = nullptr;
    Callback cb;
    bool utf8 = false;
    bool fast = FastUtf8();
};

Decoder::Decoder(const Encoding& encoding) : state_(new State) {
    // "UTF-16" reads its BOM itself; the caller reads it first and names the byte order.
    state_->c = Open(encoding.utf16 == 3 ? "UTF-16BE" : encoding.name);
    state_->utf8 = encoding.utf8;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(state_->c, ToUnicodeCallback, &state_->cb, nullptr, nullptr, &err);
}

Decoder::~Decoder() { ucnv_close(state_->c); }

bool Decoder::Decode(const char* bytes, size_t n, bool last, bool replace, std::u16string& out, int64_t& bad,
                     uint64_t& replaced) {
    state_->cb.replace = replace;
    state_->cb.count = 0;
    const size_t start = out.size();
    UErrorCode err = U_ZERO_ERROR;
    if (state_->utf8 && state_->fast && ucnv_toUCountPending(state_->c, &err) == 0 && U_SUCCESS(err)) {
        bool ok = false;
        Overwrite(out, start + n + kUtf8FastSlack, [&](char16_t* p) {
            size_t length = 0;
            ok = DecodeUtf8Avx2(bytes, n, p + start, length);
            return ok ? start + length : start;
        });
        if (ok) return true;
    }
    err = U_ZERO_ERROR;
    // Whole well-formed UTF-8 with nothing pending: ICU's string decoder is
    // twice as fast as the converter. Anything else (a bad byte, a sequence
    // cut at the end) goes to the converter, which names and keeps it.
    if (state_->utf8 && n <= INT32_MAX - 8 && ucnv_toUCountPending(state_->c, &err) == 0 && U_SUCCESS(err)) {
        Overwrite(out, start + n + 8, [&](char16_t* p) {
            int32_t length = 0;
            u_strFromUTF8(reinterpret_cast<UChar*>(p + start), static_cast<int32_t>(n + 8), &length, bytes,
                          static_cast<int32_t>(n), &err);
            return U_SUCCESS(err) ? start + static_cast<size_t>(length) : start;
        });
        if (U_SUCCESS(err)) return true;
    }
    // No encoding here yields more units than bytes, plus what an earlier call left pending.
    out.resize(start + n + 8);
    UChar* target = reinterpret_cast<UChar*>(&out[start]);
    const char* source = bytes;
    err = U_ZERO_ERROR;
    for (;;) {
        err = U_ZERO_ERROR;
        UChar* limit = reinterpret_cast<UChar*>(&out[0]) + out.size();
        ucnv_toUnicode(state_->c, &target, limit, &source, bytes + n, nullptr, last, &err);
        if (err != U_BUFFER_OVERFLOW_ERROR) break;
        const size_t at = static_cast<size_t>(target - reinterpret_cast<UChar*>(&out[0]));
        out.resize(out.size() + out.size() / 2 + 16);
        target = reinterpret_cast<UChar*>(&out[0]) + at;
    }
    out.resize(static_cast<size_t>(target - reinterpret_cast<UChar*>(&out[0])));
    replaced += state_->cb.count;
    if (U_SUCCESS(err)) return true;
    char invalid[32];
    int8_t length = sizeof invalid;
    UErrorCode e2 = U_ZERO_ERROR;
    ucnv_getInvalidChars(state_->c, invalid, &length, &e2);
    bad = static_cast<int64_t>(source - bytes) - (U_SUCCESS(e2) ? length : 0);
    ucnv_resetToUnicode(state_->c);
    return false;
}

struct Encoder::State {
    UConverter* c = nullptr;
    Callback cb;
    int maxBytes = 4;
    bool utf8 = false;
    bool fast = FastUtf8();
};

Encoder::Encoder(const Encoding& encoding) : state_(new State) {
    // The generic forms write a BOM on every call: the caller writes the one BOM.
    const char* name = encoding.utf16 == 3 ? "UTF-16BE" : nullptr;
    if (encoding.writesBom && encoding.utf16 == 0) name = "UTF-32BE";
    state_->c = Open(name != nullptr ? name : encoding.name);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(state_->c, FromUnicodeCallback, &state_->cb, nullptr, nullptr, &err);
    state_->maxBytes = ucnv_getMaxCharSize(state_->c);
    state_->utf8 = encoding.utf8;
    // '?' as iconv and uconv users know it, not the code page's SUB control.
    if (!encoding.unicode && ucnv_getMinCharSize(state_->c) == 1) {
        err = U_ZERO_ERROR;
        ucnv_setSubstChars(state_->c, "?", 1, &err);
    }
}

Encoder::~Encoder() { ucnv_close(state_->c); }

bool Encoder::Encode(const char16_t* units, size_t n, bool replace, std::string& out, size_t& bad,
                     uint64_t& replaced, bool flush) {
    state_->cb.replace = replace;
    state_->cb.count = 0;
    const size_t start = out.size();
    UErrorCode err = U_ZERO_ERROR;
    if (state_->utf8 && state_->fast && ucnv_fromUCountPending(state_->c, &err) == 0 && U_SUCCESS(err)) {
        bool ok = false;
        Overwrite(out, start + 3 * n + kUtf8FastSlack, [&](char* p) {
            size_t length = 0;
            ok = EncodeUtf8Avx2(units, n, p + start, length);
            return ok ? start + length : start;
        });
        if (ok) return true;
    }
    err = U_ZERO_ERROR;
    const size_t room = (n + 10) * static_cast<size_t>(state_->maxBytes);
    // As for decoding: the string encoder where nothing is pending and no
    // unit is a lone surrogate, the converter for the rest.
    if (state_->utf8 && room <= INT32_MAX && ucnv_fromUCountPending(state_->c, &err) == 0 && U_SUCCESS(err)) {
        Overwrite(out, start + room, [&](char* p) {
            int32_t length = 0;
            u_strToUTF8(p + start, static_cast<int32_t>(room), &length, reinterpret_cast<const UChar*>(units),
                        static_cast<int32_t>(n), &err);
            return U_SUCCESS(err) ? start + static_cast<size_t>(length) : start;
        });
        if (U_SUCCESS(err)) return true;
    }
    out.resize(start + room);
    char* target = &out[start];
    const UChar* source = reinterpret_cast<const UChar*>(units);
    const UChar* end = source + n;
    err = U_ZERO_ERROR;
    for (;;) {
        err = U_ZERO_ERROR;
        ucnv_fromUnicode(state_->c, &target, &out[0] + out.size(), &source, end, nullptr, flush, &err);
        if (err != U_BUFFER_OVERFLOW_ERROR) break;
        const size_t at = static_cast<size_t>(target - &out[0]);
        out.resize(out.size() * 2);
        target = &out[0] + at;
    }
    out.resize(static_cast<size_t>(target - &out[0]));
    replaced += state_->cb.count;
    if (U_SUCCESS(err)) return true;
    UChar invalid[8];
    int8_t length = 8;
    UErrorCode e2 = U_ZERO_ERROR;
    ucnv_getInvalidUChars(state_->c, invalid, &length, &e2);
    bad = static_cast<size_t>(source - reinterpret_cast<const UChar*>(units)) - (U_SUCCESS(e2) ? length : 0);
    ucnv_resetFromUnicode(state_->c);
    return false;
}
