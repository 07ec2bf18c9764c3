// One input's way from bytes to bytes: read in pieces cut after line feeds
// (which convert independently), decoded, converted and encoded on every
// core, and written in input order. Memory follows the longest line, not
// the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Codec.h"
#include "TextConverter.h"

class ThreadPool;
struct ByteCuts;

struct Settings {
    Conversion conversion = Conversion::Cyr2Lat;
    RuleSet rules;
    bool replace = false;    // substitutes for what cannot be decoded or encoded, instead of an error
    unsigned jobs = 1;       // threads that convert
    // The number of jobs was not asked for: `jobs` is then only the most,
    // and a regular file gets one for each eight pieces left in it.
    bool jobsBySize = false;
    bool fromGiven = false;  // the input's encoding was named (else UTF-8, or UTF-16 or UTF-32 by its BOM)
    Encoding from, to;
};

// What became of one input.
struct Outcome {
    bool ok = true;
    std::string error;  // what follows "lunora: NAME:" in the message
    bool writeFailed = false;
    int writeErrno = 0;
    uint64_t replacedIn = 0;   // bad input sequences written as U+FFFD
    uint64_t replacedOut = 0;  // characters the output encoding lacks, written as its substitute
};

class Pipeline {
public:
    explicit Pipeline(const Settings& settings);
    ~Pipeline();

    // Converts what `in` yields and writes it to `out`. A regular file is
    // checked whole before anything of it is written (it is read twice),
    // unless `discarded` says that the output is thrown away on a failure
    // anyway (a temporary file); a stream is converted as it arrives, each
    // line as soon as it is whole, and at a fault its output ends after the
    // last whole line before it.
    Outcome Run(int in, bool regular, int out, bool discarded = false);

    // The bytes each piece is cut near; tests make it small.
    static size_t& PieceBytes();
    // The threads started so far besides the caller's (they stay until the
    // pipeline goes).
    unsigned Helpers() const;

private:
    struct Worker;
    struct Piece;

    // A stream, or a file whose encoding is not cut as bytes: read in
    // turn, in batches.
    class Stream;
    // A file of a line-cuttable encoding, [begin, end) of it: each piece
    // read by the worker that converts it.
    Outcome FilePass(int in, int64_t begin, int64_t end, int out, bool validating);
    void ReadPiece(int in, int64_t begin, int64_t end, int64_t from, int64_t to, const ByteCuts& cuts, Piece& piece,
                   Worker& worker);
    void Process(std::vector<Piece>& pieces, const std::function<void(Piece&, Worker&)>& task,
                 const std::function<void()>& first);
    void ProcessOne(Piece& piece, Worker& worker, bool convert);
    void StartInput(size_t bom);
    std::string HeadFault(const char* s, size_t n) const;
    std::string Mark(size_t bom);
    std::string Flush();
    std::string FaultMessage(const Piece& piece, uint64_t line) const;
    bool WriteInOrder(const std::vector<Piece>& pieces, int out, uint64_t& line, Outcome& outcome) const;

    Settings settings_;
    unsigned jobs_ = 1;  // for the current input
    Encoding from_;  // for the current input, after its BOM was read
    size_t bom_ = 0;
    int64_t start_ = 0;  // where a regular file was read from: offsets in messages count from there
    // Lines are counted only to name where a fault is: the check of a
    // regular file goes without, and again with them if it finds one.
    bool countLines_ = true;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::unique_ptr<ThreadPool> pool_;
    // The read buffers, kept from pass to pass and input to input: a fresh
    // page costs more to touch than to fill.
    std::string buf_, ahead_;
};
