#pragma once

#include "backup/archive.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace tarvona::archive {

// Room for a block's stream: the compressor gives up on a stream that comes within a few bytes of
// the end of its buffer, so a stream of up to kBlockSize bytes needs more than kBlockSize of room.
constexpr int kPackedRoom = kBlockSize + 64;

// One compressor per thread, set up once and used for every block. Each block becomes a complete
// zlib stream (header, deflate data, Adler-32) that any zlib inflates.
class Deflater {
public:
    // `level` on zlib's scale: 0 stores, 1 is the fastest, -1 zlib's default, 9 the smallest.
    explicit Deflater(int level);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The block's archive length: above 0 for a zlib stream of that size written to `out`
    // (kPackedRoom bytes), below 0 when the stream does not fit into kBlockSize bytes and the
    // block must be stored as it is, 0 when the compressor could not be set up.
    int compress(const char* in, int n, char* out);

private:
    static constexpr char kIndexPage = 7; // the engine's page type of a B-tree page, its first byte
    libdeflate_compressor* m_c = nullptr;
    libdeflate_compressor* m_keys = nullptr; // for index pages at the fastest level
};

class Inflater {
public:
    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Decodes one block's zlib stream into `out` (kBlockSize bytes); -1 unless a whole stream
    // ends within the input and kBlockSize bytes of output.
    int decompress(const char* in, int n, char* out);

private:
    libdeflate_decompressor* m_d = nullptr;
};

struct Block {
    char data[kBlockSize];    // the file's bytes
    char packed[kPackedRoom]; // the block as the archive holds it
    int size = 0;             // bytes in data; -1 when they could not be decoded
    int length = 0;           // archive length: above 0 compressed, below 0 stored, 0 when deflate failed
    bool failed = false;      // the block could not be read: reported when its turn comes
};

// Compresses or decodes blocks on worker threads while the caller reads and writes; blocks come
// back in the order they went in, so the archive and the events are the same whatever the number
// of threads. Memory is the fixed ring of blocks. A thread is woken only when it sleeps and has
// something to do: on a busy machine every wake-up costs a trip through the scheduler.
class BlockPipeline {
public:
    enum class Direction { Compress, Decompress };
    BlockPipeline(Direction direction, int level, int threads);
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    bool canFill() const { return m_submitted - m_taken < m_ring.size(); }
    Block& slotToFill() { return *m_ring[m_submitted % m_ring.size()]; }
    void submit();

    bool pending() const { return m_submitted > m_taken; }
    Block& front(); // waits for the oldest block
    void pop();
    void clear(); // drops every pending block

private:
    struct Codec;
    void work();
    bool isDone(size_t seq) const { return m_done[seq % m_ring.size()]; }

    Direction m_direction;
    int m_level;
    std::vector<std::unique_ptr<Block>> m_ring;
    std::vector<char> m_done;
    size_t m_submitted = 0, m_taken = 0, m_next = 0;
    size_t m_wakeBatch = 1;   // blocks waiting before a sleeping worker is woken
    size_t m_callerBatch = 1; // blocks done before the sleeping caller is woken
    size_t m_readyUpTo = 0;   // the last block of the run the caller waits for
    int m_inFlight = 0;
    int m_idle = 0;
    bool m_waiting = false;
    bool m_stop = false;
    std::unique_ptr<Codec> m_inline; // one thread: coded by the caller
    std::mutex m_mutex;
    std::condition_variable m_work, m_finished;
    std::vector<std::thread> m_threads;
};

} // namespace tarvona::archive
