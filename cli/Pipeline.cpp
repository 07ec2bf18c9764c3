// The pieces' way through the codecs and the engine, and the threads that
// take them.
#include "Pipeline.h"
#include "Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// A check's piece, in conversion pieces.
constexpr int64_t kCheckPieces = 8;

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
            if (short_ || first + static_cast<int64_t>(have) >= end) {
                e = std::min(e, have);  // a file that shrank ends where its bytes do
                break;
            }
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
    // A check only reads and scans its pieces: larger ones cost fewer
    // reads and fewer waits at the end of a batch.
    const int64_t piece = static_cast<int64_t>(PieceBytes()) * (convert ? 1 : kCheckPieces);
    const ByteCuts cuts(settings_.conversion, settings_.rules);
    // Eight pieces a job: the results wait for the batch to be written,
    // and every batch ends in a wait for its slowest piece.
    const size_t batch = std::max<size_t>(size_t{8} * jobs_, 8);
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
        if (!WriteInOrder(pieces, out, line, outcome)) return outcome;
    }
    if (!validating) WriteOut(out, Flush(), outcome);
    return outcome;
}

// Writes the pieces' output in input order and adds up what they replaced;
// false at a failed write or at the first piece with a fault (named in
// `outcome`), whose output ends before it.
bool Pipeline::WriteInOrder(const std::vector<Piece>& pieces, int out, uint64_t& line, Outcome& outcome) const {
    for (const Piece& p : pieces) {
        if (!WriteOut(out, p.out, outcome)) return false;
        outcome.replacedIn += p.replacedIn;
        outcome.replacedOut += p.replacedOut;
        if (p.fault != Piece::kNone) {
            outcome.ok = false;
            outcome.error = FaultMessage(p, line);
            return false;
        }
        line += p.lines;
    }
    return true;
}

// A stream, or a file whose encoding is not cut as bytes, taken in batches:
// each batch is read, cut into pieces, converted on the workers and written
// in order; what follows its last cut begins the next batch.
class Pipeline::Stream {
public:
    Stream(Pipeline& pipeline, int in, bool regular, int out, bool validating)
        : p_(pipeline),
          in_(in),
          out_(out),
          regular_(regular),
          validating_(validating),
          convert_(!validating || !pipeline.settings_.to.unicode),
          piece_(PieceBytes()),
          // A regular file is checked first, or its output thrown away on a
          // fault: it may be cut anywhere the rules allow; a stream after
          // line feeds, so that its output stops after a whole line.
          anyCut_(pipeline.settings_.conversion, pipeline.settings_.rules),
          lineCut_(pipeline.settings_.conversion, pipeline.settings_.rules, !regular),
          // Two pieces a job, and not too many reads: small enough that what a
          // read copies in is still in cache when its pieces are checked or converted.
          batch_(std::max<size_t>(size_t{128} << 10, size_t{2} * pipeline.jobs_ * piece_)),
          buf_(pipeline.buf_),
          ahead_(pipeline.ahead_) {}

    Outcome Run() {
        for (;;) {
            if (!Read()) return outcome_;
            if (!started_) {
                // A BOM's first bytes alone do not tell the encoding yet.
                if (!eof_ && BomPrefix(buf_.data(), have_, p_.settings_.fromGiven, p_.settings_.from)) continue;
                if (!Start()) return outcome_;
            }
            const size_t ready = p_.from_.lineCuttable ? CutBytes() : CutUnits();
            // A file's next batch is read while the workers convert this one.
            const bool readAhead = regular_ && p_.from_.lineCuttable && !eof_ && pieces_.size() > 1 && p_.jobs_ > 1;
            p_.Process(pieces_, [&](Piece& x, Worker& w) { p_.ProcessOne(x, w, convert_); },
                       readAhead ? ReadAhead(ready) : std::function<void()>());
            if (!p_.WriteInOrder(pieces_, out_, line_, outcome_)) return outcome_;
            if (!KeepRest(ready, readAhead)) return outcome_;
            if (eof_ && have_ == 0 && units_.empty()) {
                if (!validating_) WriteOut(out_, p_.Flush(), outcome_);
                return outcome_;
            }
        }
    }

private:
    bool Fail(std::string error) {
        outcome_.ok = false;
        outcome_.error = std::move(error);
        return false;
    }

    // Reads a batch from a file; from a stream, what is there now. After a
    // batch with no cut in it (a long line), reads on until one comes.
    bool Read() {
        const size_t want = starving_ ? have_ + batch_ : batch_;
        starving_ = false;
        while (!eof_ && have_ < want) {
            // Grown as the input comes, so that a small one touches little memory.
            if (have_ == buf_.size()) buf_.resize(std::min(want, std::max<size_t>(2 * buf_.size(), size_t{64} << 10)));
            const long got = ReadSome(in_, &buf_[have_], buf_.size() - have_);
            if (got < 0) return Fail(std::string(" ") + std::strerror(errno));
            if (got == 0) eof_ = true;
            have_ += static_cast<size_t>(got);
            // A stream that waits for its writer: convert what came, so each line shows when it is
            // whole. A millisecond's grace lets a fast writer fill a batch for every core.
            if (!regular_ && !ReadyToRead(in_, 1)) break;
        }
        return true;
    }

    // The input's encoding from its BOM, the BOM dropped, the head checked
    // for UTF-16 read as UTF-8, and the output's own mark written.
    bool Start() {
        started_ = true;
        p_.from_ = p_.settings_.from;
        const size_t bom = ReadBom(buf_.data(), have_, p_.settings_.fromGiven, p_.from_);
        std::memmove(&buf_[0], buf_.data() + bom, have_ - bom);
        have_ -= bom;
        base_ = bom;
        if (const std::string why = p_.HeadFault(buf_.data(), have_); !why.empty()) return Fail(why);
        p_.StartInput(bom);
        if (!p_.from_.lineCuttable) decoder_ = std::make_unique<Decoder>(p_.from_);
        return validating_ || WriteOut(out_, p_.Mark(bom), outcome_);
    }

    // A new piece, with an output buffer of a piece before.
    Piece& NextPiece() {
        Piece& x = pieces_.emplace_back();
        if (!spare_.empty()) {
            x.out = std::move(spare_.back());
            spare_.pop_back();
        }
        return x;
    }
    void ClearPieces() {
        for (Piece& x : pieces_) {
            x.out.clear();
            spare_.push_back(std::move(x.out));
        }
        pieces_.clear();
    }

    // Cuts the bytes up to the batch's last cut into pieces; returns where
    // they end (0: no cut yet, read on).
    size_t CutBytes() {
        ClearPieces();
        size_t ready = eof_ ? have_ : lineCut_.Last(buf_.data(), have_, uncut_);
        const bool longLine = ready == 0 && have_ > kLongLine;
        if (longLine) ready = anyCut_.Last(buf_.data(), have_);
        // A long line is looked through once, not again at each read.
        uncut_ = ready == 0 ? have_ : 0;
        starving_ = ready == 0 && !eof_;
        const ByteCuts& cuts = longLine ? anyCut_ : lineCut_;
        for (size_t at = 0; at < ready;) {
            const size_t e = at + cuts.PieceEnd(buf_.data() + at, ready - at, piece_);
            Piece& x = NextPiece();
            x.bytes = buf_.data() + at;
            x.size = e - at;
            x.offset = base_ + at;
            at = e;
        }
        return ready;
    }

    // Decodes the batch (an encoding not cut as bytes decodes in order)
    // and cuts the units up to their last cut into pieces; returns where
    // they end. At bad input, the units end after the line before it.
    size_t CutUnits() {
        ClearPieces();
        const Conversion c = p_.settings_.conversion;
        const RuleSet& rules = p_.settings_.rules;
        if (have_ > 0 || eof_) {
            unitsBase_ = base_;
            if (!decoder_->Decode(buf_.data(), have_, eof_, p_.settings_.replace, units_, decodeBad_,
                                  outcome_.replacedIn)) {
                decodeFailed_ = true;
                const size_t lf = units_.rfind(u'\n');
                // Lines before the fault: those still held plus what is written below.
                units_.resize(lf == std::u16string::npos ? 0 : lf + 1);
            }
            base_ += have_;
            have_ = 0;
        }
        size_t ready = units_.size();
        if (!eof_ && !decodeFailed_) {
            ready = regular_ ? LastCut(units_, c, rules) : units_.rfind(u'\n') + 1;  // npos + 1 is 0
        }
        const bool longLine = ready == 0 && units_.size() > kLongLine;
        if (longLine) ready = LastCut(units_, c, rules);
        const bool byLines = !regular_ && !longLine;
        for (size_t at = 0; at < ready;) {
            const std::u16string_view rest = std::u16string_view(units_).substr(at, ready - at);
            const size_t e = at + (byLines ? PieceEnd(rest, piece_ / 2) : PieceEnd(rest, piece_ / 2, c, rules));
            Piece& x = NextPiece();
            x.units = units_.data() + at;
            x.count = e - at;
            at = e;
        }
        return ready;
    }

    // Starts the next batch in `ahead` with what follows the last cut, and
    // gives the reading of the rest, for the caller's thread while the
    // workers convert.
    std::function<void()> ReadAhead(size_t ready) {
        if (ahead_.size() < buf_.size()) ahead_.resize(buf_.size());
        std::memcpy(&ahead_[0], buf_.data() + ready, have_ - ready);
        aheadHave_ = have_ - ready;
        return [this] {
            while (!eof_ && aheadHave_ < batch_) {
                const long got = ReadSome(in_, &ahead_[aheadHave_], ahead_.size() - aheadHave_);
                if (got < 0) {
                    aheadErrno_ = errno;
                    return;
                }
                if (got == 0) eof_ = true;
                aheadHave_ += static_cast<size_t>(got);
            }
        };
    }

    // Only what follows the last cut stays; it begins the next batch.
    // False at a read error ahead or at the bad input the decoder found.
    bool KeepRest(size_t ready, bool readAhead) {
        if (readAhead) {
            buf_.swap(ahead_);
            have_ = aheadHave_;
            base_ += ready;
            if (aheadErrno_ != 0) return Fail(std::string(" ") + std::strerror(aheadErrno_));
        } else if (p_.from_.lineCuttable) {
            // Keep the buffer's size: growing it again would clear it again.
            std::memmove(&buf_[0], buf_.data() + ready, have_ - ready);
            have_ -= ready;
            base_ += ready;
            if (buf_.size() > 2 * batch_ && have_ < batch_) buf_.resize(have_ + batch_), buf_.shrink_to_fit();
        } else {
            units_.erase(0, ready);
            if (decodeFailed_) {
                return Fail(std::to_string(line_) + ": invalid " + p_.from_.name + " at byte " +
                            std::to_string(static_cast<int64_t>(unitsBase_) + decodeBad_));
            }
        }
        return true;
    }

    Pipeline& p_;
    const int in_, out_;
    const bool regular_, validating_;
    // The conversion runs when checking only if the output encoding may lack a character.
    const bool convert_;
    const size_t piece_;
    const ByteCuts anyCut_, lineCut_;
    const size_t batch_;
    Outcome outcome_;

    // The batch read: buf_[0, have_), at input offset base_.
    std::string& buf_;
    size_t have_ = 0;
    uint64_t base_ = 0;
    bool eof_ = false, started_ = false;
    size_t uncut_ = 0;  // buf_ holds no cut below this
    bool starving_ = false;  // the last batch had no cut: read more before cutting
    // The next batch, read while this one converts.
    std::string& ahead_;
    size_t aheadHave_ = 0;
    int aheadErrno_ = 0;

    // For encodings not cut as bytes: the units decoded and not yet converted.
    std::unique_ptr<Decoder> decoder_;
    std::u16string units_;
    bool decodeFailed_ = false;
    int64_t decodeBad_ = 0;
    uint64_t unitsBase_ = 0;  // input offset of the bytes last decoded into units_

    std::vector<Piece> pieces_;
    std::vector<std::string> spare_;  // the pieces' output buffers, kept from batch to batch
    uint64_t line_ = 1;
};

Outcome Pipeline::Run(int in, bool regular, int out, bool discarded) {
    // From where the file is now: a reader before may have taken a part.
    const int64_t start = regular ? Offset(in) : -1;
    // A thread costs more to start here than a few pieces take to convert:
    // a file of a few MiB is done sooner on a few.
    // A stateful output encoding is encoded in order, by one encoder.
    jobs_ = settings_.to.stateful ? 1 : settings_.jobs;
    const int64_t size = start >= 0 ? FileSize(in) : -1;
    if (start >= 0 && settings_.jobsBySize) {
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
    if (start >= 0 && (end = size) > start) {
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
        // Each pass starts a stateful encoder in its initial state: the
        // check before it may have left it shifted.
        Flush();
        return byPieces ? FilePass(in, begin, end, to, validating) : Stream(*this, in, regular, to, validating).Run();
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
