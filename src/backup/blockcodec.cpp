#include "backup/blockcodec.h"

#include <libdeflate.h>

#include <algorithm>

namespace tarvona::archive {

// The compressor's levels follow zlib's: at 1, 6 and 9 each is at least as fast as zlib's and its
// output of a database's pages no larger. zlib's default (-1) is 6.
Deflater::Deflater(int level)
    : m_c(libdeflate_alloc_compressor(level < 0 ? 6 : level)),
      m_keys(level == 1 ? libdeflate_alloc_compressor(2) : nullptr) {}

Deflater::~Deflater() {
    if (m_c)
        libdeflate_free_compressor(m_c);
    if (m_keys)
        libdeflate_free_compressor(m_keys);
}

int Deflater::compress(const char* in, int n, char* out) {
    // The database's index pages hold keys that share short runs of bytes, which the fastest
    // level does not look for: their blocks go through the next level, so the archive is no
    // larger than zlib's fastest makes it.
    libdeflate_compressor* c = m_keys && n > 0 && in[0] == kIndexPage ? m_keys : m_c;
    if (!c)
        return 0;
    const size_t length = libdeflate_zlib_compress(c, in, size_t(n), out, kPackedRoom);
    return length > 0 && length <= kBlockSize ? int(length) : -n;
}

Inflater::Inflater() : m_d(libdeflate_alloc_decompressor()) {}

Inflater::~Inflater() {
    if (m_d)
        libdeflate_free_decompressor(m_d);
}

int Inflater::decompress(const char* in, int n, char* out) {
    size_t length = 0;
    if (!m_d || n <= 0 ||
        libdeflate_zlib_decompress(m_d, in, size_t(n), out, kBlockSize, &length) != LIBDEFLATE_SUCCESS)
        return -1;
    return int(length);
}

// One thread's codec for the pipeline's direction, made once when the thread starts.
struct BlockPipeline::Codec {
    Codec(Direction direction, int level) {
        if (direction == Direction::Compress)
            deflater = std::make_unique<Deflater>(level);
        else
            inflater = std::make_unique<Inflater>();
    }
    void run(Block& b) {
        if (b.failed)
            return;
        if (deflater)
            b.length = deflater->compress(b.data, b.size, b.packed);
        else
            b.size = b.length > 0 ? inflater->decompress(b.packed, b.length, b.data) : -b.length;
    }
    std::unique_ptr<Deflater> deflater;
    std::unique_ptr<Inflater> inflater;
};

BlockPipeline::BlockPipeline(Direction direction, int level, int threads)
    : m_direction(direction), m_level(level) {
    const int workers = threads > 1 ? threads : 0;
    // Enough blocks in flight that a worker rarely runs dry while the caller reads or writes.
    m_ring.resize(workers > 0 ? size_t(workers) * 16 : 1);
    for (auto& b : m_ring)
        b = std::make_unique<Block>();
    m_done.assign(m_ring.size(), 0);
    m_wakeBatch = std::max<size_t>(1, m_ring.size() / 8);
    m_callerBatch = std::max<size_t>(1, m_ring.size() / 2);
    if (workers == 0)
        m_inline = std::make_unique<Codec>(direction, level);
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { work(); });
}

BlockPipeline::~BlockPipeline() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    for (auto& t : m_threads)
        t.join();
}

void BlockPipeline::submit() {
    if (m_threads.empty()) {
        m_inline->run(slotToFill());
        m_done[m_submitted % m_ring.size()] = 1;
        ++m_submitted;
        return;
    }
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        ++m_submitted;
        wake = m_idle > 0 && m_submitted - m_next >= m_wakeBatch;
    }
    if (wake)
        m_work.notify_all();
}

Block& BlockPipeline::front() {
    if (!m_threads.empty()) {
        std::unique_lock lock(m_mutex);
        if (!isDone(m_taken)) {
            if (m_idle > 0 && m_next < m_submitted)
                m_work.notify_all();
            // Sleep until a run of blocks is ready, not only the oldest: each wake-up of the caller
            // takes a core from a worker.
            m_readyUpTo = std::min(m_taken + m_callerBatch, m_submitted) - 1;
            while (!isDone(m_taken) || !isDone(m_readyUpTo)) {
                m_waiting = true;
                m_finished.wait(lock);
                m_waiting = false;
            }
        }
    }
    return *m_ring[m_taken % m_ring.size()];
}

void BlockPipeline::pop() {
    if (m_threads.empty()) {
        m_done[m_taken % m_ring.size()] = 0;
        ++m_taken;
        return;
    }
    std::lock_guard lock(m_mutex);
    m_done[m_taken % m_ring.size()] = 0;
    ++m_taken;
}

void BlockPipeline::clear() {
    std::unique_lock lock(m_mutex);
    m_next = m_submitted; // workers take no more of them
    while (m_inFlight > 0) {
        m_waiting = true;
        m_finished.wait(lock);
        m_waiting = false;
    }
    std::fill(m_done.begin(), m_done.end(), 0);
    m_taken = m_submitted;
}

void BlockPipeline::work() {
    Codec codec(m_direction, m_level);
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!m_stop && m_next >= m_submitted) {
            ++m_idle;
            m_work.wait(lock);
            --m_idle;
        }
        if (m_stop)
            return;
        const size_t seq = m_next++;
        Block& b = *m_ring[seq % m_ring.size()];
        ++m_inFlight;
        lock.unlock();
        codec.run(b);
        lock.lock();
        --m_inFlight;
        m_done[seq % m_ring.size()] = 1;
        // The caller sleeps for a run of blocks from the oldest, or in clear() for the last one in flight.
        if (m_waiting && ((isDone(m_taken) && isDone(m_readyUpTo)) || m_inFlight == 0))
            m_finished.notify_one();
    }
}

} // namespace tarvona::archive
