// Threads that take the pieces of a batch in turn, the caller's among them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#ifndef _WIN32
// MinGW's default (win32) thread model has no std::thread: Windows converts on one core.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#define LUNORA_THREADS 1
#endif

#ifdef LUNORA_THREADS
// The caller is worker 0.
class ThreadPool {
public:
    // Up to `helpers` threads besides the caller's; called between runs.
    void Grow(unsigned helpers) {
        try {
            // A new thread waits for the next run, not the last one.
            for (unsigned w = size(); w <= helpers; ++w) {
                threads_.emplace_back([this, w, seen = generation_] { Loop(w, seen); });
            }
        } catch (const std::system_error&) {
            // Fewer threads than asked for still convert everything.
        }
    }
    ~ThreadPool() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    unsigned size() const { return static_cast<unsigned>(threads_.size()) + 1; }

    // `first`, when given, is the caller's own job before it takes pieces
    // too. Only the first `helpers` threads take part: an input smaller
    // than the one that started them needs fewer.
    void Run(size_t n, const std::function<void(unsigned, size_t)>& task, const std::function<void()>& first,
             unsigned helpers) {
        {
            std::lock_guard<std::mutex> lock(m_);
            task_ = &task;
            n_ = n;
            next_ = 0;
            active_ = std::min(helpers, static_cast<unsigned>(threads_.size()));
            busy_ = active_;
            ++generation_;
        }
        wake_.notify_all();
        if (first) first();
        Work(0);
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [this] { return busy_ == 0; });
        task_ = nullptr;
        if (error_) {
            std::exception_ptr e = error_;
            error_ = nullptr;
            std::rethrow_exception(e);
        }
    }

private:
    void Work(unsigned w) {
        for (;;) {
            const size_t i = next_.fetch_add(1);
            if (i >= n_) return;
            try {
                (*task_)(w, i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m_);
                if (!error_) error_ = std::current_exception();
            }
        }
    }
    void Loop(unsigned w, uint64_t seen) {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
                if (w > active_) continue;
            }
            Work(w);
            std::lock_guard<std::mutex> lock(m_);
            if (--busy_ == 0) done_.notify_one();
        }
    }

    std::mutex m_;
    std::condition_variable wake_, done_;
    const std::function<void(unsigned, size_t)>* task_ = nullptr;
    size_t n_ = 0;
    std::atomic<size_t> next_{0};
    unsigned active_ = 0;  // helpers taking part in the current run
    unsigned busy_ = 0;
    uint64_t generation_ = 0;
    bool stop_ = false;
    std::exception_ptr error_;
    std::vector<std::thread> threads_;
};
#else
class ThreadPool {
public:
    void Grow(unsigned) {}
    unsigned size() const { return 1; }
    void Run(size_t n, const std::function<void(unsigned, size_t)>& task, const std::function<void()>& first,
             unsigned) {
        if (first) first();
        for (size_t i = 0; i < n; ++i) task(0, i);
    }
};
#endif
