// The pieces' way through the codecs and the engine, and the threads that
// take them.
#include "Pipeline.h"
#include "Utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>


#include "Convert.h"
#include "EncodingGuess.h"
#include "System.h"
#include "ThreadPool.h"

namespace {


// A stream's line longer than this converts in pieces the rules allow, its
// start written before its end, so that memory stays bounded.
constexpr size_t kLongLine = size_t{1} << 20;

}  // namespace

// Where the engine may cut bytes of a line-cuttable encoding: right after
// the bytes that are those units themselves.
// `lines`: after line feeds only, which every rule set allows: a stream's
// output, stopped by a fault, then ends after a whole line.
struct ByteCuts {
    ByteCuts(Conversion c, const RuleSet& rules, bool lines = false) {
        for (unsigned b = 0; b < 256; ++b) {
            at[b] = lines ? b == '\n' : IsLineCutByte(static_cast<char>(b)) && CutsAfter(char16_t(b), c, rules);
        }
    }
    bool operator()(char b) const { return at[static_cast<unsigned char>(b)]; }

    // Right after the last cut from `from` (0 when there is none).
    size_t Last(const char* s, size_t n, size_t from = 0) const {
        for (size_t i = n; i > from; --i) {
            if ((*this)(s[i - 1])) return i;
        }
        return 0;
    }
    // The end of the first piece of about `target`, as PieceEnd cuts.
    size_t PieceEnd(const char* s, size_t n, size_t target) const {
        if (n <= target) return n;
        for (size_t i = target; i > 0; --i) {
            if ((*this)(s[i - 1])) return i;
        }
        for (size_t i = target; i < n; ++i) {
            if ((*this)(s[i])) return i + 1;
        }
        return n;
    }

    bool at[256];
};

namespace {

constexpr size_t kHead = size_t{64} << 10;  // bytes looked at for UTF-16 at the start

// The end of the head looked at, where no UTF-8 character is cut short.
size_t HeadEnd(const char* s, size_t n) {
    if (n <= kHead) return n;
    size_t end = kHead;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return end;
}

std::string Utf16Hint(int order) {
    return "looks like UTF-16" + std::string(order == 1 ? "LE" : "BE") + " without a byte-order mark (try -f " +
           (order == 1 ? "utf-16le" : "utf-16be") + ")";
}

// UTF-32LE's starts as UTF-16LE's does: FF FE 00 00 is UTF-32LE's, as ICU
// reads it too.
constexpr std::string_view kUtf8Bom{"\xEF\xBB\xBF", 3};
constexpr std::string_view kUtf32LeBom{"\xFF\xFE\0\0", 4}, kUtf32BeBom{"\0\0\xFE\xFF", 4};
constexpr std::string_view kUtf16LeBom{"\xFF\xFE", 2}, kUtf16BeBom{"\xFE\xFF", 2};

// The start of a BOM that ReadBom may take: a stream waits for the rest of
// it, and for no other bytes.
bool BomPrefix(const char* s, size_t n, bool fromGiven, const Encoding& from) {
    const bool guessed = from.utf8 && !fromGiven;
    const bool utf32 = guessed || from.utf32 != 0, utf16 = guessed || from.utf16 != 0;
    const std::pair<std::string_view, bool> boms[] = {{kUtf8Bom, from.utf8}, {kUtf32LeBom, utf32}, {kUtf32BeBom, utf32},
                                                      {kUtf16LeBom, utf16}, {kUtf16BeBom, utf16}};
    for (const auto& [bom, may] : boms) {
        if (may && n < bom.size() && std::memcmp(s, bom.data(), n) == 0) return true;
    }
    return false;
}

// Reads a BOM at the start: returns its length, and sets the byte order
// where the encoding leaves it to the BOM.
size_t ReadBom(const char* s, size_t n, bool fromGiven, Encoding& from) {
    const auto starts = [&](std::string_view bom) {
        return n >= bom.size() && std::memcmp(s, bom.data(), bom.size()) == 0;
    };
    const bool le32 = starts(kUtf32LeBom), be32 = starts(kUtf32BeBom);
    if ((le32 || be32) && ((from.utf8 && !fromGiven) || from.utf32 == 3) &&
        FindEncoding(le32 ? "UTF-32LE" : "UTF-32BE", from)) {
        return 4;
    }
    if ((le32 && from.utf32 == 1) || (be32 && from.utf32 == 2)) return 4;
    const bool le = starts(kUtf16LeBom);
    const bool be = starts(kUtf16BeBom);
    if (from.utf8 && starts(kUtf8Bom)) return 3;
    // A build that lacks the encoding reads the bytes as they are, and
    // fails on them, rather than take the BOM for one.
    if ((le || be) && ((from.utf8 && !fromGiven) || from.utf16 == 3)) {
        return FindEncoding(le ? "UTF-16LE" : "UTF-16BE", from) ? 2 : 0;
    }
    if ((le && from.utf16 == 1) || (be && from.utf16 == 2)) return 2;
    return 0;
}

std::string CodePoint(const char16_t* s, size_t n, size_t at) {
    char32_t c = s[at];
    if (c >= 0xD800 && c < 0xDC00 && at + 1 < n && s[at + 1] >= 0xDC00 && s[at + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (s[at + 1] - 0xDC00);
    }
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

}  // namespace

size_t& Pipeline::PieceBytes() {
    // 64 KiB: a worker's buffers stay well under a MiB and in cache. Every
    // fresh page costs a fault on first touch, and on many cores at once
    // those faults, not the conversion, bound a mid-sized input.
    static size_t bytes = size_t{64} << 10;
    return bytes;
}

struct Pipeline::Worker {
    explicit Worker(const Encoding& to) : encoder(to) {}
    TextConverter tc;
    std::unique_ptr<Decoder> decoder;
    Encoder encoder;
    std::u16string text, converted;
    std::string bytes;  // a file's piece, read by this worker
};

struct Pipeline::Piece {
    // One of: bytes still to decode, or units decoded already.
    const char* bytes = nullptr;
    size_t size = 0;
    const char16_t* units = nullptr;
    size_t count = 0;
    uint64_t offset = 0;  // of its first byte in the input

    enum Fault { kNone, kBadInput, kUnmappable, kTooLong, kRead } fault = kNone;
    int readErrno = 0;
    std::string out;
    uint64_t lines = 0;  // line feeds before the fault, or in the whole piece
    int64_t badByte = 0;
    std::string badChar;
    std::string hint;
    uint64_t replacedIn = 0, replacedOut = 0;
};


Pipeline::Pipeline(const Settings& settings) : settings_(settings) {
    workers_.push_back(std::make_unique<Worker>(settings_.to));
}

Pipeline::~Pipeline() = default;

unsigned Pipeline::Helpers() const { return pool_ ? pool_->size() - 1 : 0; }

void Pipeline::StartInput(size_t bom) {
    for (auto& w : workers_) w->decoder = std::make_unique<Decoder>(from_);
    bom_ = bom;
}

std::string Pipeline::HeadFault(const char* s, size_t n) const {
    if (settings_.fromGiven || !from_.utf8) return "";
    // Valid UTF-8 is UTF-8, NULs or not.
    const int order = LooksLikeUtf16(s, n);
    return order != 0 && !IsValidUtf8(s, HeadEnd(s, n)) ? " " + Utf16Hint(order) : "";
}

// A byte-order mark where the output encoding always writes one, or where
// the input had one and the output is Unicode with letters beyond ASCII.
std::string Pipeline::Mark(size_t bom) {
    std::string mark;
    const bool ascii = settings_.conversion == Conversion::Cyr2Tra || settings_.conversion == Conversion::Lat2Tra;
    if (settings_.to.writesBom || (bom > 0 && settings_.to.unicode && !ascii)) {
        size_t bad = 0;
        uint64_t ignored = 0;
        const char16_t kBom = 0xFEFF;
        workers_[0]->encoder.Encode(&kBom, 1, false, mark, bad, ignored);
    }
    return mark;
}

// What a stateful encoding holds back at the end of the text (it encodes
// the pieces in order, on one job).
std::string Pipeline::Flush() {
    std::string bytes;
    if (settings_.to.stateful) {
        size_t bad = 0;
        uint64_t ignored = 0;
        workers_[0]->encoder.Encode(nullptr, 0, false, bytes, bad, ignored, true);
    }
    return bytes;
}

std::string Pipeline::FaultMessage(const Piece& p, uint64_t line) const {
    switch (p.fault) {
    case Piece::kNone: break;
    case Piece::kBadInput:
        return std::to_string(line + p.lines) + ": invalid " + from_.name + " at byte " +
               std::to_string(p.offset + static_cast<uint64_t>(p.badByte)) + (p.hint.empty() ? "" : " (" + p.hint + ")");
    case Piece::kUnmappable:
        return std::to_string(line + p.lines) + ": " + p.badChar + " cannot be written in " + settings_.to.name;
    case Piece::kTooLong: return std::to_string(line + p.lines) + ": line too long";
    case Piece::kRead: return std::string(" ") + std::strerror(p.readErrno);
    }
    return "";
}

void Pipeline::ProcessOne(Piece& p, Worker& w, bool convert) {
    std::u16string_view text;
    // Checking UTF-8 needs no decoding, only where it is not well-formed
    // does the decoder find and name the fault.
    if (!convert && p.bytes != nullptr && from_.utf8 && IsValidUtf8(p.bytes, p.size)) {
        if (countLines_) p.lines = CountLineFeeds(p.bytes, p.size);
        return;
    }
    if (p.bytes != nullptr) {
        w.text.clear();
        if (!w.decoder->Decode(p.bytes, p.size, true, settings_.replace, w.text, p.badByte, p.replacedIn)) {
            p.fault = Piece::kBadInput;
            p.lines = static_cast<uint64_t>(std::count(p.bytes, p.bytes + p.badByte, '\n'));
            const size_t lf = w.text.rfind(u'\n');
            w.text.resize(lf == std::u16string::npos ? 0 : lf + 1);
            if (!settings_.fromGiven && from_.utf8) {
                // Near the fault, from an even byte: UTF-16 is told by its byte pairs.
                const size_t from = static_cast<size_t>(std::max<int64_t>(p.badByte - 1024, 0)) & ~size_t{1};
                const std::string hint = EncodingHint(p.bytes + from, p.size - from);
                if (!hint.empty()) p.hint = "try " + hint;
            }
        } else if (countLines_) {
            p.lines = CountLineFeeds(p.bytes, p.size);
        }
        text = w.text;
    } else {
        text = std::u16string_view(p.units, p.count);
        p.lines = static_cast<uint64_t>(std::count(text.begin(), text.end(), u'\n'));
    }
    if (!convert) return;
    // Decoded text converts where it was decoded; UTF-16 input is read where it lies.
    std::u16string* converted = &w.converted;
    bool whole;
    if (p.bytes != nullptr) {
        // Only a zero byte decodes to NUL in UTF-8, and memchr finds one
        // faster than a search of the units.
        const bool nul = !from_.utf8 || std::memchr(p.bytes, 0, p.size) != nullptr;
        whole = ConvertInPlace(w.tc, settings_.conversion, w.text, w.converted, settings_.rules, nul);
        converted = &w.text;
    } else {
        whole = ConvertWholeInto(w.tc, settings_.conversion, text, w.converted, settings_.rules);
    }
    if (!whole) {
        // A line with no cut in it, too long for memory.
        p.fault = Piece::kTooLong;
        p.lines = 0;
        p.out.clear();
        return;
    }
    const std::u16string& result = *converted;
    size_t bad = 0;
    if (!w.encoder.Encode(result.data(), result.size(), settings_.replace, p.out, bad, p.replacedOut,
                          !settings_.to.stateful)) {
        // It comes before any bad input: that was cut off at an earlier line end.
        p.fault = Piece::kUnmappable;
        p.badChar = CodePoint(result.data(), result.size(), bad);
        p.lines = static_cast<uint64_t>(std::count(result.begin(), result.begin() + bad, u'\n'));
        const size_t lf = bad == 0 ? std::u16string::npos : result.rfind(u'\n', bad - 1);
        const size_t keep = lf == std::u16string::npos ? 0 : lf + 1;
        p.out.clear();
        uint64_t ignored = 0;
        w.encoder.Encode(result.data(), keep, false, p.out, bad, ignored);
    }
}

void Pipeline::Process(std::vector<Piece>& pieces, const std::function<void(Piece&, Worker&)>& task,
                       const std::function<void()>& first) {
    if (pieces.size() <= 1 || jobs_ <= 1) {
        if (first) first();
        for (Piece& p : pieces) task(p, *workers_[0]);
        return;
    }
    // Threads start only once an input has two pieces to share, and no
    // more than a batch has pieces: one with no piece to take would only
    // cost its start (about 0.2 ms each here, more than a piece takes).
    if (!pool_) pool_ = std::make_unique<ThreadPool>();
    const unsigned helpers = static_cast<unsigned>(std::min<size_t>(jobs_, pieces.size()) - 1);
    pool_->Grow(helpers);
    while (workers_.size() < pool_->size()) {
        workers_.push_back(std::make_unique<Worker>(settings_.to));
        workers_.back()->decoder = std::make_unique<Decoder>(from_);
    }
    pool_->Run(pieces.size(), [&](unsigned w, size_t i) { task(pieces[i], *workers_[w]); }, first,
               helpers);
}

Outcome Pipeline::Run(int in, bool regular, int out, bool discarded) {
    // From where the file is now: a reader before may have taken a part.
    const int64_t start = regular ? Offset(in) : -1;
    // A thread costs more to start here than a few pieces take to convert:
    // a file of a few MiB is done sooner on a few.
    // A stateful output encoding is encoded in order, by one encoder.
    jobs_ = settings_.to.stateful ? 1 : settings_.jobs;
    if (start >= 0 && settings_.jobsBySize) {
        const int64_t size = FileSize(in);
        if (size >= 0) {
            const uint64_t left = static_cast<uint64_t>(std::max<int64_t>(size - start, 0));
            jobs_ = static_cast<unsigned>(std::clamp<uint64_t>(left / (uint64_t{8} * PieceBytes()), 1, jobs_));
        }
    }
    auto failed = [](std::string error) {
        Outcome o;
        o.ok = false;
        o.error = std::move(error);
        return o;
    };
    // A file whose encoding is cut as bytes goes by pieces, each read by
    // the worker that converts it; its head tells the encoding first.
    bool byPieces = false;
    int64_t begin = start, end = -1;
    if (start >= 0 && (end = FileSize(in)) > start) {
        std::string head(static_cast<size_t>(std::min<int64_t>(end - start, kHead + 4)), '\0');
        const long got = ReadAt(in, &head[0], head.size(), start);
        if (got < 0) return failed(std::string(" ") + std::strerror(errno));
        head.resize(static_cast<size_t>(got));
        from_ = settings_.from;
        const size_t bom = ReadBom(head.data(), head.size(), settings_.fromGiven, from_);
        if (from_.lineCuttable) {
            if (const std::string why = HeadFault(head.data() + bom, head.size() - bom); !why.empty()) return failed(why);
            StartInput(bom);
            start_ = start;
            begin = start + static_cast<int64_t>(bom);
            byPieces = true;
        }
    }
    const auto pass = [&](int to, bool validating) {
        return byPieces ? FilePass(in, begin, end, to, validating) : Pass(in, regular, to, validating);
    };
    if (regular && !settings_.replace && !discarded) {
        if (start < 0) return failed(std::string(" ") + std::strerror(errno));
        countLines_ = false;
        Outcome checked = pass(-1, true);
        countLines_ = true;
        if (!checked.ok) {
            // Again with line numbers, for the message.
            if (!byPieces && !SeekTo(in, start)) return checked;
            checked = pass(-1, true);
            if (!checked.ok) return checked;
        }
        if (!byPieces && !SeekTo(in, start)) return failed(std::string(" ") + std::strerror(errno));
    }
    const Outcome outcome = pass(out, false);
    // Read to its end, as a filter leaves a file it shares with a reader after it.
    if (byPieces) SeekTo(in, end);
    return outcome;
}

namespace {

// Writes what a piece gave, unless the output is not kept or a write failed.
bool WriteOut(int out, const std::string& bytes, Outcome& outcome) {
    if (out < 0 || bytes.empty() || outcome.writeFailed) return !outcome.writeFailed;
    if (!WriteAll(out, bytes.data(), bytes.size())) {
        outcome.writeFailed = true;
        outcome.writeErrno = errno;
    }
    return !outcome.writeFailed;
}

// Bytes read past a piece's end at first, where its last cut is looked for.
constexpr int64_t kLook = 4096;

}  // namespace

// The piece meant to span [from, to) of [begin, end) begins right after the
// first cut at or after byte from - 1 and ends right after the first cut at
// or after byte to - 1: the worker on the piece before finds the same cut,
// so the pieces meet. A piece with no cut in its span is empty; the one
// before it reads on to the next cut.
void Pipeline::ReadPiece(int in, int64_t begin, int64_t end, int64_t from, int64_t to, const ByteCuts& cuts, Piece& p,
                         Worker& w) {
    const int64_t first = from > begin ? from - 1 : begin;
    std::string& b = w.bytes;
    size_t have = 0;
    bool short_ = false;
    const auto readTo = [&](int64_t upTo) {
        const size_t want = static_cast<size_t>(upTo - first);
        if (b.size() < want) b.resize(want);
        const long got = ReadAt(in, &b[have], want - have, first + static_cast<int64_t>(have));
        if (got < 0) {
            p.fault = Piece::kRead;
            p.readErrno = errno;
            return false;
        }
        have += static_cast<size_t>(got);
        short_ = have < want;  // the file ended early: it shrank
        return true;
    };
    if (!readTo(std::min(end, to + kLook))) return;
    size_t s = 0;
    if (from > begin) {
        const size_t span = std::min(have, static_cast<size_t>(to - first));
        while (s < span && !cuts(b[s])) ++s;
        if (s == span) return;  // no cut: the piece before takes it all
        ++s;
    }
    size_t e = have;
    if (to < end) {
        e = static_cast<size_t>(to - 1 - first);
        for (;;) {
            while (e < have && !cuts(b[e])) ++e;
            if (e < have) {
                ++e;
                break;
            }
            if (short_ || first + static_cast<int64_t>(have) >= end) break;
            if (!readTo(std::min(end, first + 2 * static_cast<int64_t>(have)))) return;
        }
    }
    if (e <= s) return;
    p.bytes = b.data() + s;
    p.size = e - s;
    p.offset = static_cast<uint64_t>(first + static_cast<int64_t>(s) - start_);
}

Outcome Pipeline::FilePass(int in, int64_t begin, int64_t end, int out, bool validating) {
    Outcome outcome;
    // The conversion runs when checking only if the output encoding may lack a character.
    const bool convert = !validating || !settings_.to.unicode;
    const int64_t piece = static_cast<int64_t>(PieceBytes());
    const ByteCuts cuts(settings_.conversion, settings_.rules);
    // A few pieces a job: the results wait for the batch to be written.
    const size_t batch = std::max<size_t>(size_t{4} * jobs_, 8);
    if (!validating && !WriteOut(out, Mark(bom_), outcome)) return outcome;
    std::vector<Piece> pieces;
    std::vector<int64_t> spans;
    uint64_t line = 1;
    for (int64_t at = begin; at < end;) {
        spans.clear();
        for (size_t k = 0; k < batch && at < end; ++k, at += piece) spans.push_back(at);
        // Each piece's output buffer is kept from batch to batch: a fresh
        // page costs more to touch than to fill.
        pieces.resize(spans.size());
        for (Piece& p : pieces) {
            std::string out = std::move(p.out);
            out.clear();
            p = Piece{};
            p.out = std::move(out);
        }
        Process(
            pieces,
            [&](Piece& p, Worker& w) {
                const int64_t from = spans[static_cast<size_t>(&p - pieces.data())];
                ReadPiece(in, begin, end, from, std::min(end, from + piece), cuts, p, w);
                if (p.fault == Piece::kNone && p.size > 0) ProcessOne(p, w, convert);
            },
            nullptr);
        for (Piece& p : pieces) {
            if (!WriteOut(out, p.out, outcome)) return outcome;
            outcome.replacedIn += p.replacedIn;
            outcome.replacedOut += p.replacedOut;
            if (p.fault != Piece::kNone) {
                outcome.ok = false;
                outcome.error = FaultMessage(p, line);
                return outcome;
            }
            line += p.lines;
        }
    }
    if (!validating) WriteOut(out, Flush(), outcome);
    return outcome;
}

Outcome Pipeline::Pass(int in, bool regular, int out, bool validating) {
    Outcome outcome;
    // The conversion runs when checking only if the output encoding may lack a character.
    const bool convert = !validating || !settings_.to.unicode;
    const size_t piece = PieceBytes();
    // A regular file is checked first, or its output thrown away on a
    // fault: it may be cut anywhere the rules allow.
    const Conversion conversion = settings_.conversion;
    const ByteCuts anyCut(conversion, settings_.rules), lineCut(conversion, settings_.rules, !regular);
    // Two pieces a job, and not too many reads: small enough that what a
    // read copies in is still in cache when its pieces are checked or converted.
    const size_t batch = std::max<size_t>(size_t{128} << 10, size_t{2} * jobs_ * piece);
    std::string& buf = buf_;
    size_t have = 0;
    // A file's next batch is read into `ahead` while the threads convert this one.
    std::string& ahead = ahead_;
    size_t aheadHave = 0;
    int aheadErrno = 0;
    uint64_t base = 0;  // input offset of buf[0]
    uint64_t line = 1;
    bool eof = false, started = false;
    std::unique_ptr<Decoder> streamDecoder;  // for encodings not cut as bytes
    std::u16string units;
    bool decodeFailed = false;
    int64_t decodeBad = 0;
    uint64_t unitsBase = 0;  // input offset of the bytes last decoded into units
    std::vector<Piece> pieces;
    // The pieces' output buffers, kept from batch to batch.
    std::vector<std::string> spare;
    auto nextPiece = [&]() -> Piece& {
        Piece& x = pieces.emplace_back();
        if (!spare.empty()) {
            x.out = std::move(spare.back());
            spare.pop_back();
        }
        return x;
    };
    size_t uncut = 0;  // buf holds no cut below this
    bool starving = false;

    auto fail = [&outcome](std::string error) {
        outcome.ok = false;
        outcome.error = std::move(error);
        return outcome;
    };
    auto write = [&](const std::string& bytes) { return WriteOut(out, bytes, outcome); };

    for (;;) {
        // Read a batch from a file; from a stream, what is there now.
        // A line longer than the buffer: read on until it ends.
        const size_t want = starving ? have + batch : batch;
        starving = false;
        while (!eof && have < want) {
            // Grown as the input comes, so that a small one touches little memory.
            if (have == buf.size()) buf.resize(std::min(want, std::max<size_t>(2 * buf.size(), size_t{64} << 10)));
            const long got = ReadSome(in, &buf[have], buf.size() - have);
            if (got < 0) return fail(std::string(" ") + std::strerror(errno));
            if (got == 0) eof = true;
            have += static_cast<size_t>(got);
            // A stream that waits for its writer: convert what came, so each line shows when it is
            // whole. A millisecond's grace lets a fast writer fill a batch for every core.
            if (!regular && !ReadyToRead(in, 1)) break;
        }
        if (!started) {
            if (!eof && BomPrefix(buf.data(), have, settings_.fromGiven, settings_.from)) continue;
            started = true;
            from_ = settings_.from;
            const size_t bom = ReadBom(buf.data(), have, settings_.fromGiven, from_);
            std::memmove(&buf[0], buf.data() + bom, have - bom);
            have -= bom;
            base = bom;
            if (const std::string why = HeadFault(buf.data(), have); !why.empty()) return fail(why);
            StartInput(bom);
            if (!from_.lineCuttable) streamDecoder = std::make_unique<Decoder>(from_);
            if (!validating && !write(Mark(bom))) return outcome;
        }

        for (Piece& p : pieces) {
            p.out.clear();
            spare.push_back(std::move(p.out));
        }
        pieces.clear();
        size_t ready = 0;
        if (from_.lineCuttable) {
            ready = eof ? have : lineCut.Last(buf.data(), have, uncut);
            const bool longLine = ready == 0 && have > kLongLine;
            if (longLine) ready = anyCut.Last(buf.data(), have);
            // A long line is looked through once, not again at each read.
            uncut = ready == 0 ? have : 0;
            starving = ready == 0 && !eof;
            const ByteCuts& cuts = longLine ? anyCut : lineCut;
            for (size_t p = 0; p < ready;) {
                const size_t e = p + cuts.PieceEnd(buf.data() + p, ready - p, piece);
                Piece& x = nextPiece();
                x.bytes = buf.data() + p;
                x.size = e - p;
                x.offset = base + p;
                p = e;
            }
        } else {
            if (have > 0 || eof) {
                unitsBase = base;
                if (!streamDecoder->Decode(buf.data(), have, eof, settings_.replace, units, decodeBad,
                                           outcome.replacedIn)) {
                    decodeFailed = true;
                    const size_t lf = units.rfind(u'\n');
                    // Lines before the fault: those still held plus what is written below.
                    units.resize(lf == std::u16string::npos ? 0 : lf + 1);
                }
                base += have;
                have = 0;
            }
            const auto lastCut = [&](std::u16string_view text) {
                return regular ? LastCut(text, conversion, settings_.rules) : text.rfind(u'\n') + 1;  // npos + 1 is 0
            };
            size_t readyUnits = eof || decodeFailed ? units.size() : lastCut(units);
            const bool longLine = readyUnits == 0 && units.size() > kLongLine;
            if (longLine) readyUnits = LastCut(units, conversion, settings_.rules);
            const bool byLines = !regular && !longLine;
            for (size_t p = 0; p < readyUnits;) {
                const std::u16string_view rest = std::u16string_view(units).substr(p, readyUnits - p);
                const size_t e = p + (byLines ? PieceEnd(rest, piece / 2) : PieceEnd(rest, piece / 2, conversion, settings_.rules));
                Piece& x = nextPiece();
                x.units = units.data() + p;
                x.count = e - p;
                p = e;
            }
            ready = readyUnits;
        }

        // Only the bytes after the last cut stay; they begin the next batch.
        const bool readAhead = regular && from_.lineCuttable && !eof && pieces.size() > 1 && jobs_ > 1;
        std::function<void()> readNext;
        if (readAhead) {
            if (ahead.size() < buf.size()) ahead.resize(buf.size());
            std::memcpy(&ahead[0], buf.data() + ready, have - ready);
            aheadHave = have - ready;
            readNext = [&] {
                while (!eof && aheadHave < batch) {
                    const long got = ReadSome(in, &ahead[aheadHave], ahead.size() - aheadHave);
                    if (got < 0) {
                        aheadErrno = errno;
                        return;
                    }
                    if (got == 0) eof = true;
                    aheadHave += static_cast<size_t>(got);
                }
            };
        }
        Process(pieces, [&](Piece& p, Worker& w) { ProcessOne(p, w, convert); }, readNext);
        for (Piece& p : pieces) {
            if (!write(p.out)) return outcome;
            outcome.replacedIn += p.replacedIn;
            outcome.replacedOut += p.replacedOut;
            if (p.fault != Piece::kNone) return fail(FaultMessage(p, line));
            line += p.lines;
        }
        if (readAhead) {
            buf.swap(ahead);
            have = aheadHave;
            base += ready;
            if (aheadErrno != 0) return fail(std::string(" ") + std::strerror(aheadErrno));
        } else if (from_.lineCuttable) {
            // Keep the buffer's size: growing it again would clear it again.
            std::memmove(&buf[0], buf.data() + ready, have - ready);
            have -= ready;
            base += ready;
            if (buf.size() > 2 * batch && have < batch) buf.resize(have + batch), buf.shrink_to_fit();
        } else {
            units.erase(0, ready);
            if (decodeFailed) {
                return fail(std::to_string(line) + ": invalid " + from_.name + " at byte " +
                            std::to_string(static_cast<int64_t>(unitsBase) + decodeBad));
            }
        }
        if (eof && have == 0 && units.empty()) {
            if (!validating) write(Flush());
            return outcome;
        }
    }
}
