/*
 * Runs an HTTP/1.1 server on one Asio event loop. bind() opens the acceptor and arms Impl::accept,
 * run() drives the loop, and each accepted socket becomes a Session on its own strand. A Session
 * reads the headers and body with Beast's parser under time-outs, then posts the finished Request
 * to the worker pool, where work() calls the handler and turns the Response into text that is
 * posted back to the strand. Answers wait as pieces in out_ and go out in gather writes; streamed
 * bodies pass through ChunkSink, whose producer blocks on a per-connection byte window until
 * finished writes release it. stop() closes the acceptor, gives busy sessions a bounded time to
 * finish, then stops the loop and joins the workers.
 */
#include "http/http_server.hpp"

#include <atomic>
#include <utility>  // Boost 1.74's Asio uses std::exchange without including it
// clang-format off
#include <boost/asio.hpp>
// clang-format on
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/compression.hpp"

namespace rotaly::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

namespace {

// Bytes of a streamed answer that may wait for the client before the producer pauses.
constexpr std::size_t kStreamWindow = 1024 * 1024;
// How long a refused or finished connection is drained before it is closed, so the client
// reads the answer instead of a reset.
constexpr std::chrono::seconds kLinger{2};
// Passed to each request parser as its header limit; a request whose header block is larger fails
// with a parser error that on_read_error answers with 400.
constexpr std::uint32_t kHeaderLimit = 16 * 1024;

std::string to_std(beast::string_view v) {
    return std::string(v.data(), v.size());
}

// A header whose name or value holds CR or LF is dropped whole by head_text, so no value can start
// a line of its own in the answer.
bool safe_header_text(const std::string& s) {
    return s.find_first_of("\r\n") == std::string::npos;
}

// The status line and headers of an answer. `content_length` absent: chunked (HTTP/1.1) or
// ended by closing the connection (HTTP/1.0).
std::string head_text(int status, const Headers& headers, bool keep_alive, bool http10,
                      std::optional<std::size_t> content_length, Encoding encoding) {
    std::string out;
    out.reserve(256);
    out += "HTTP/1.1 ";
    out += std::to_string(status);
    out += ' ';
    // The status line always says HTTP/1.1, even to HTTP/1.0 clients; the reason phrase comes from
    // Beast's status table.
    out += to_std(bhttp::obsolete_reason(bhttp::int_to_status(static_cast<unsigned>(status))));
    out += "\r\n";
    for (const auto& [name, value] : headers) {
        // Framing headers set by the handler are dropped because this function writes its own,
        // derived from the arguments.
        if (beast::iequals(name, "Content-Length") || beast::iequals(name, "Connection") ||
            beast::iequals(name, "Transfer-Encoding") || beast::iequals(name, "Content-Encoding"))
            continue;
        if (!safe_header_text(name) || !safe_header_text(value)) continue;
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    if (encoding != Encoding::none) {
        out += "Content-Encoding: ";
        out += encoding_name(encoding);
        out += "\r\n";
    }
    // 204, 304 and 1xx answers get neither Content-Length nor chunked framing. For example, status
    // 200 with no length on HTTP/1.1 gets "Transfer-Encoding: chunked", while on HTTP/1.0 it gets
    // neither and the body ends when the connection closes.
    bool bodiless = status == 204 || status == 304 || (status >= 100 && status < 200);
    if (!bodiless) {
        if (content_length) {
            out += "Content-Length: " + std::to_string(*content_length) + "\r\n";
        } else if (!http10) {
            out += "Transfer-Encoding: chunked\r\n";
        }
    }
    out += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    return out;
}

// Builds one HTTP chunk: hex size, CRLF, data, CRLF. ChunkSink only passes non-empty payloads
// here, so the size line always has at least one digit.
std::string chunk_frame(std::string_view payload) {
    // One copy: the chunk's size line, the data and its end are written into one string.
    static const char* hex = "0123456789abcdef";
    std::string size;
    // Emits hex digits from the lowest up, each inserted at the front. For 300 bytes (0x12c): 'c',
    // then "2c", then "12c".
    for (std::size_t n = payload.size(); n; n >>= 4) size.insert(size.begin(), hex[n & 15]);
    std::string out;
    out.reserve(size.size() + payload.size() + 4);
    out += size;
    out += "\r\n";
    out += payload;
    out += "\r\n";
    return out;
}

}  // namespace

class Session;

struct HttpServer::Impl {
    // The io_context gets a concurrency hint of 1 because run() drives it from one thread. The
    // pool gets at least one worker, even when options.workers is zero or negative.
    Impl(ServerOptions o, Handler h, ErrorWriter e, Logger l)
        : options(std::move(o)),
          handler(std::move(h)),
          error(std::move(e)),
          logger(std::move(l)),
          ioc(1),
          acceptor(ioc),
          retry(ioc),
          workers(static_cast<std::size_t>(std::max(1, options.workers))) {}

    void accept();
    void track(Session* s, const std::shared_ptr<Session>& p);
    void untrack(Session* s, bool counted);

    ServerOptions options;
    Handler handler;
    ErrorWriter error;
    Logger logger;

    // Declared before the event loop: sessions still queued in it when it is destroyed
    // untrack themselves here.
    std::mutex sessions_mutex;
    std::condition_variable drained;
    // Weak pointers, so tracking never keeps a session alive; stop() locks them to reach the
    // sessions still open.
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
    // Counts only sessions admitted under max_connections; refused sessions are built with
    // counted=false and never change it.
    std::atomic<std::size_t> live{0};
    std::atomic<bool> running{false};
    // Set once by stop() and read by the loop, the strands and the workers, so it is atomic;
    // stopped, under stop_mutex, is what makes stop() run only once.
    std::atomic<bool> stopping{false};
    int port = 0;
    std::mutex stop_mutex;
    bool stopped = false;

    net::io_context ioc;
    tcp::acceptor acceptor;
    net::steady_timer retry;
    net::thread_pool workers;
    // Keeps ioc.run() from returning while no connection is open; stop() resets it before stopping
    // the loop.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> guard;
};

// One client connection. Everything but work() and the sink runs on the connection's strand.
class Session : public std::enable_shared_from_this<Session> {
  public:
    // The socket was accepted on a fresh strand, so stream_'s executor is that strand and every
    // handler bound through it is serialized. A failed remote_endpoint lookup leaves remote_
    // empty.
    Session(HttpServer::Impl& server, tcp::socket socket, bool counted)
        : srv_(server), stream_(std::move(socket)), counted_(counted) {
        beast::error_code ec;
        auto ep = stream_.socket().remote_endpoint(ec);
        if (!ec) remote_ = ep.address().to_string();
    }
    // Gives back this session's connection slot (if it held one) and wakes stop() when it is
    // waiting for sessions to end.
    ~Session() { srv_.untrack(this, counted_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void start() { read_next(); }
    auto executor() { return stream_.get_executor(); }

    // Answers 503 at once: the server holds as many connections as it may.
    void refuse_full() {
        // An empty request: the ErrorWriter sees no method or path, and fail() skips the logger
        // for it.
        Request none;
        fail(none, 503, "The service is busy with too many connections. Please try again.");
    }

    // Called by stop() after the loop has stopped. Setting gone_ releases any producer blocked in
    // send_from_worker without touching the socket.
    void abandon() {
        {
            std::lock_guard lock(flow_mutex_);
            gone_ = true;
        }
        flow_cv_.notify_all();
    }

    // Graceful stop: an idle connection closes now, a busy one after its answer.
    void on_stop() {
        // busy_ covers a request that a worker is still handling, and writing_ covers a write in
        // flight; either one defers the close to on_write.
        if (!busy_ && !writing_) close();
    }

    // Called by the worker while streaming; blocks while the window is full.
    bool send_from_worker(std::string piece, bool last, bool abort) {
        // The window is tested before the piece is added, so in_flight_ can pass kStreamWindow by
        // one piece. For example, with 900 KiB in flight a 300 KiB piece is accepted (1.2 MiB),
        // and the next one waits until writes release bytes below 1 MiB.
        std::size_t n = piece.size();
        {
            std::unique_lock lock(flow_mutex_);
            flow_cv_.wait(lock, [&] { return gone_ || in_flight_ < kStreamWindow; });
            // false tells the sink that the connection is closed or abandoned, so the producer
            // stops.
            if (gone_) return false;
            in_flight_ += n;
        }
        // The queue and the socket are touched only on the strand, so the piece is handed over by
        // post; n travels along so on_write can release exactly these bytes.
        net::post(stream_.get_executor(),
                  [self = shared_from_this(), p = std::move(piece), last, abort, n]() mutable {
                      self->enqueue(std::move(p), n, last, abort);
                  });
        return true;
    }

    void work(const Request& req);

  private:
    struct Piece {
        std::string data;
        // Zero for pieces that are not part of a stream (heads, error answers, fixed bodies), so
        // release ignores them.
        std::size_t counted = 0;  // bytes of the stream window this piece holds
        bool last = false;        // ends the answer
        bool abort = false;       // close instead of continuing
    };

    void read_next() {
        if (closed_) return;
        if (srv_.stopping) return close();
        // A Beast parser handles one message, so a new one is made for each request and the limits
        // are set again.
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(srv_.options.max_body_bytes);
        // Bytes already buffered (a pipelined next request) go straight to header parsing without
        // waiting for the socket.
        if (buffer_.size() > 0) return read_header();
        // Waiting for a request costs no worker. The first request must start within the
        // header time-out; later ones on a kept-alive connection within the idle time-out.
        stream_.expires_after(first_ ? srv_.options.header_timeout : srv_.options.idle_timeout);
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    if (ec) return self->close();
                                    self->buffer_.commit(n);
                                    self->read_header();
                                });
    }

    void read_header() {
        // Any later wait for a new request uses the idle time-out instead of the header time-out.
        first_ = false;
        // The expiry is reset here because the parse may still need more reads from the socket.
        stream_.expires_after(srv_.options.header_timeout);
        bhttp::async_read_header(stream_, buffer_, *parser_,
                                 [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                     self->on_header(ec);
                                 });
    }

    // Builds as much of the request as has been parsed, for refusals made before dispatch. It is
    // empty until the header is complete.
    Request partial() const {
        Request r;
        if (!parser_ || !parser_->is_header_done()) return r;
        const auto& msg = parser_->get();
        r.method = to_std(msg.method_string());
        parse_target(std::string_view(msg.target().data(), msg.target().size()), r.path, r.params);
        for (const auto& f : msg) r.headers.emplace(to_std(f.name_string()), to_std(f.value()));
        r.remote_addr = remote_;
        return r;
    }

    void on_read_error(beast::error_code ec) {
        // With the default limit of 1048576 bytes, the message says "limit 1024 KiB".
        if (ec == bhttp::error::body_limit) {
            auto req = partial();
            return fail(req, 413,
                        "The request body is too large (limit " +
                            std::to_string(srv_.options.max_body_bytes / 1024) + " KiB).");
        }
        // A client that went away or stayed silent too long is closed without an answer.
        if (ec == beast::error::timeout || ec == bhttp::error::end_of_stream ||
            ec == net::error::eof || ec == net::error::operation_aborted ||
            ec == net::error::connection_reset || ec == bhttp::error::partial_message)
            return close();
        // Any other read error, including an over-long header block, is answered with 400 and then
        // the connection closes.
        auto req = partial();
        fail(req, 400, "The request could not be read.");
    }

    void on_header(beast::error_code ec) {
        if (ec) return on_read_error(ec);
        const auto& msg = parser_->get();
        // A request with no body, or whose body arrived with the header, is already complete here.
        if (parser_->is_done()) return dispatch();
        auto expect = msg[bhttp::field::expect];
        // The client holds back its body until the interim 100 answer arrives, so that answer is
        // written before the body is read.
        if (beast::iequals(expect, "100-continue")) {
            static const std::string cont = "HTTP/1.1 100 Continue\r\n\r\n";
            stream_.expires_after(srv_.options.write_timeout);
            net::async_write(stream_, net::buffer(cont),
                             [self = shared_from_this()](beast::error_code e, std::size_t) {
                                 if (e) return self->close();
                                 self->read_body();
                             });
            return;
        }
        read_body();
    }

    void read_body() {
        stream_.expires_after(srv_.options.body_timeout);
        bhttp::async_read(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->on_read_error(ec);
                              self->dispatch();
                          });
    }

    // Moves the body out of the parser and records keep-alive and version, which work() and
    // on_write use. busy_ keeps on_stop from closing the connection while the worker handles the
    // request.
    void dispatch() {
        auto& msg = parser_->get();
        auto req = std::make_shared<Request>();
        req->method = to_std(msg.method_string());
        parse_target(std::string_view(msg.target().data(), msg.target().size()), req->path,
                     req->params);
        for (const auto& f : msg) req->headers.emplace(to_std(f.name_string()), to_std(f.value()));
        req->body = std::move(msg.body());
        req->remote_addr = remote_;
        keep_alive_ = msg.keep_alive();
        http10_ = msg.version() < 11;
        parser_.reset();
        busy_ = true;
        // The shared Request stays alive in the posted function for as long as work() uses it.
        net::post(srv_.workers, [self = shared_from_this(), req] { self->work(*req); });
    }

    // A refusal of the layer itself; the connection closes after it.
    void fail(const Request& req, int status, const std::string& message) {
        Response res;
        srv_.error(req, res, status, message);
        if (!req.method.empty() && srv_.logger) srv_.logger(req, res);
        // Every refusal closes the connection: the head says "Connection: close", and linger_
        // makes on_write drain the socket instead of reading another request.
        keep_alive_ = false;
        busy_ = true;
        linger_ = true;
        auto text =
            head_text(res.status, res.headers, false, false, res.body.size(), Encoding::none);
        text += res.body;
        // The whole answer is one last piece that holds no window bytes.
        enqueue(std::move(text), 0, true, false);
    }

    void enqueue(std::string data, std::size_t counted, bool last, bool abort) {
        // A closed connection still releases the bytes the piece holds, so in_flight_ stays equal
        // to the bytes that are queued.
        if (closed_) {
            release(counted);
            return;
        }
        // Pieces are never moved while queued, because push_back on a deque keeps references to
        // existing elements; buffers in a write in flight stay valid when more pieces arrive.
        out_.push_back({std::move(data), counted, last, abort});
        if (!writing_) write_next();
    }

    // Sends, in one write, the queued pieces up to and including the first one that ends an
    // answer, and stops before an abort piece. An abort at the front closes the connection instead
    // of writing.
    void write_next() {
        if (out_.empty() || closed_) return;
        if (out_.front().abort) return close();
        writing_ = true;
        // Everything queued goes out in one gather write: header and body in one segment.
        batch_.clear();
        std::size_t n = 0;
        for (auto& p : out_) {
            if (p.abort) break;
            batch_.emplace_back(net::buffer(p.data));
            ++n;
            if (p.last) break;
        }
        stream_.expires_after(srv_.options.write_timeout);
        net::async_write(stream_, batch_,
                         [self = shared_from_this(), n](beast::error_code ec, std::size_t) {
                             self->on_write(ec, n);
                         });
    }

    void on_write(beast::error_code ec, std::size_t pieces) {
        writing_ = false;
        bool ended = false;
        std::size_t counted = 0;
        // Only the n pieces that were in the write are removed; pieces queued meanwhile stay for
        // the next round.
        for (std::size_t i = 0; i < pieces && !out_.empty(); ++i) {
            ended = ended || out_.front().last;
            counted += out_.front().counted;
            out_.pop_front();
        }
        release(counted);
        if (ec) return close();
        // The answer is still open: continue with queued pieces, or, when none are queued, wait
        // until enqueue starts the next write.
        if (!out_.empty() && !ended) return write_next();
        if (!ended) return;
        busy_ = false;
        // After a refusal, a non-keep-alive answer, or during a stop, the connection is
        // half-closed and drained rather than read for another request.
        if (linger_) return linger_close();
        if (!keep_alive_ || srv_.stopping) return linger_close();
        if (!out_.empty()) return write_next();
        read_next();
    }

    void release(std::size_t counted) {
        if (!counted) return;
        std::lock_guard lock(flow_mutex_);
        // Clamped so in_flight_ never wraps below zero.
        in_flight_ -= std::min(in_flight_, counted);
        flow_cv_.notify_all();
    }

    // Ends our side, then reads whatever the client still sends for a short while so the
    // answer is read before the connection is torn down.
    void linger_close() {
        if (closed_) return;
        beast::error_code ec;
        // A failed half-close means the socket is unusable, so it is closed at once.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec) return close();
        stream_.expires_after(kLinger);
        drain();
    }

    // Reads and discards into scratch_ until the client closes or kLinger expires; either ends in
    // an error, which closes the connection.
    void drain() {
        stream_.async_read_some(net::buffer(scratch_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (ec) return self->close();
                                    self->drain();
                                });
    }

    // Idempotent. It also marks the flow as gone and wakes waiting producers, so a worker blocked
    // on the window returns false instead of waiting forever.
    void close() {
        if (closed_) return;
        closed_ = true;
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.close();
        {
            std::lock_guard lock(flow_mutex_);
            gone_ = true;
        }
        flow_cv_.notify_all();
    }

    HttpServer::Impl& srv_;
    beast::tcp_stream stream_;
    // True when this session holds a slot in live; the destructor passes it to untrack.
    bool counted_;
    std::string remote_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    bool first_ = true;
    bool busy_ = false;
    // Set from the parsed request in dispatch, and again on the strand by work()'s posted answer,
    // with stop taken into account.
    bool keep_alive_ = true;
    bool http10_ = false;
    bool linger_ = false;
    bool closed_ = false;
    bool writing_ = false;
    std::deque<Piece> out_;
    // Buffer views into the strings in out_, rebuilt for each write.
    std::vector<net::const_buffer> batch_;
    std::array<char, 4096> scratch_{};

    std::mutex flow_mutex_;
    std::condition_variable flow_cv_;
    // Bytes of streamed pieces posted but not yet written. Workers add to it in send_from_worker;
    // the strand subtracts in release; both hold flow_mutex_.
    std::size_t in_flight_ = 0;
    bool gone_ = false;

    friend class ChunkSink;

  public:
    bool http10() const { return http10_; }
    bool keep_alive() const { return keep_alive_; }
};

// Streams a body as chunks (or, for HTTP/1.0 clients, until the connection closes). The
// header goes out with the first piece, so a producer that fails before writing anything
// still gets a proper error answer.
class ChunkSink final : public BodySink {
  public:
    // HTTP/1.0 streamed answers are never kept alive, because their body ends only when the
    // connection closes. res_ refers to the Response owned by work(), which outlives the sink.
    ChunkSink(Session& session, const Response& res, Encoding encoding, bool keep_alive,
              bool http10)
        : session_(session),
          res_(res),
          encoding_(encoding),
          keep_alive_(keep_alive && !http10),
          http10_(http10),
          compressor_(make_compressor(encoding)) {}

    bool write(std::string_view data) override {
        // An empty write sends nothing: in chunked framing a zero-length chunk would end the body.
        if (data.empty()) return !failed_;
        if (!compressor_) return send(data);
        std::string payload;
        // The compressor may hold data back, so a write can yield no output yet; nothing is sent
        // until it does.
        compressor_->add(data, false, payload);
        if (payload.empty()) return !failed_;
        return send(payload);
    }

    bool started() const { return started_; }

    // Ends the answer: the encoder's tail and the last chunk.
    void finish() {
        std::string tail;
        // The final call flushes what the compressor still holds.
        if (compressor_) compressor_->add({}, true, tail);
        if (!tail.empty()) send(tail);
        if (failed_) return;
        // A stream that wrote nothing still needs its head before the end of the answer.
        if (!started_) send_head();
        // Chunked answers end with the zero-size chunk; HTTP/1.0 answers end with an empty last
        // piece, and on_write then closes the connection because keep-alive is off.
        session_.send_from_worker(http10_ ? std::string() : std::string("0\r\n\r\n"), true, false);
    }

    // The abort piece makes write_next close the connection, so the client sees a cut-off body
    // rather than one that looks complete.
    void abort() { session_.send_from_worker({}, false, true); }

  private:
    void send_head() {
        started_ = true;
        if (!session_.send_from_worker(
                head_text(res_.status, res_.headers, keep_alive_, http10_, std::nullopt, encoding_),
                false, false))
            failed_ = true;
    }

    bool send(std::string_view payload) {
        if (failed_) return false;
        if (!started_) send_head();
        if (failed_) return false;
        if (!session_.send_from_worker(http10_ ? std::string(payload) : chunk_frame(payload), false,
                                       false))
            failed_ = true;
        return !failed_;
    }

    Session& session_;
    const Response& res_;
    Encoding encoding_;
    bool keep_alive_;
    bool http10_;
    std::unique_ptr<Compressor> compressor_;
    bool started_ = false;
    bool failed_ = false;
};

// Runs on a worker thread. The handler may block; its answer reaches the socket only through posts
// to the strand or send_from_worker.
void Session::work(const Request& req) {
    Response res;
    // During a stop, the answer says "Connection: close".
    bool keep = keep_alive_ && !srv_.stopping;
    try {
        srv_.handler(req, res);
    } catch (const std::exception& e) {
        std::cerr << req.method << " " << req.path << ": " << e.what() << "\n";
        // What the handler left in the response is thrown away, so the 500 answer carries only
        // what the ErrorWriter sets.
        res = Response{};
        srv_.error(req, res, 500, "The service could not complete the request. Please try again.");
    }
    // A HEAD answer is never compressed or streamed.
    bool head_only = req.method == "HEAD";
    auto encoding = head_only ? Encoding::none
                              : choose_encoding(req.get_header_value("Accept-Encoding"),
                                                res.get_header_value("Content-Type"));

    if (res.stream && !head_only) {
        ChunkSink sink(*this, res, encoding, keep, http10_);
        bool complete = false;
        try {
            complete = res.stream(sink);
        } catch (const std::exception& e) {
            std::cerr << req.method << " " << req.path << ": " << e.what() << "\n";
            // Once the head has gone out, the status cannot change; the stream stays set and the
            // answer is aborted below.
            if (!sink.started()) {
                // Nothing was sent yet: a normal error answer is still possible.
                res.stream = nullptr;
                Response err;
                srv_.error(req, err, 500,
                           "The service could not complete the request. Please try again.");
                res = std::move(err);
            }
        }
        if (res.stream) {
            if (srv_.logger) srv_.logger(req, res);
            if (complete)
                sink.finish();
            else
                sink.abort();
            return;
        }
        // The error answer that replaced the stream is sent without compression.
        encoding = Encoding::none;
    }
    if (srv_.logger) srv_.logger(req, res);

    // A streamed response reaching here (a HEAD request) has an empty body, so its head says
    // "Content-Length: 0".
    std::string body = res.stream ? std::string() : std::move(res.body);
    if (encoding != Encoding::none && !body.empty()) body = compress(encoding, body);
    if (res.status == 204 || res.status == 304) body.clear();
    // The length is taken before a HEAD body is cleared, so HEAD reports the length that GET would
    // send.
    auto head = head_text(res.status, res.headers, keep, http10_, body.size(), encoding);
    if (head_only) body.clear();
    // keep_alive_ is written on the strand, where on_write reads it. Head and body are separate
    // pieces but go out in one gather write.
    net::post(stream_.get_executor(), [self = shared_from_this(), keep, h = std::move(head),
                                       b = std::move(body)]() mutable {
        self->keep_alive_ = keep;
        if (b.empty()) {
            self->enqueue(std::move(h), 0, true, false);
        } else {
            self->enqueue(std::move(h), 0, false, false);
            self->enqueue(std::move(b), 0, true, false);
        }
    });
}

void HttpServer::Impl::track(Session* s, const std::shared_ptr<Session>& p) {
    std::lock_guard lock(sessions_mutex);
    sessions.emplace(s, p);
}

// Runs from each Session destructor, on whatever thread drops the last reference; the notify lets
// stop() see the map empty.
void HttpServer::Impl::untrack(Session* s, bool counted) {
    std::lock_guard lock(sessions_mutex);
    sessions.erase(s);
    if (counted) --live;
    drained.notify_all();
}

void HttpServer::Impl::accept() {
    // Each connection gets its own strand, so its handlers never run at the same time, while
    // different connections can share the loop.
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        // A closed acceptor or a stop ends the accept loop without re-arming it.
        if (ec == net::error::operation_aborted || stopping) return;
        if (ec) {
            // Out of descriptors or a similar passing condition: try again shortly rather
            // than spinning.
            retry.expires_after(std::chrono::milliseconds(50));
            retry.async_wait([this](beast::error_code e) {
                if (!e && !stopping) accept();
            });
            return;
        }
        beast::error_code ignored;
        // Small answers must not wait for delayed ACKs (Nagle costs ~40 ms per answer).
        socket.set_option(tcp::no_delay(true), ignored);
        // Only this handler, on the loop thread, increments live. With max_connections 512 and 512
        // open, the new session is built with counted=false, answered with 503, and leaves live
        // unchanged when it ends.
        bool full = live.load() >= options.max_connections;
        if (!full) ++live;
        auto session = std::make_shared<Session>(*this, std::move(socket), !full);
        // Tracked even when refused, so a stop still reaches it.
        track(session.get(), session);
        if (full) {
            net::dispatch(session->executor(), [session] { session->refuse_full(); });
        } else {
            net::dispatch(session->executor(), [session] { session->start(); });
        }
        // The next accept is armed at once, so the refusal or the start does not hold up new
        // clients.
        accept();
    });
}

HttpServer::HttpServer(ServerOptions options, Handler handler, ErrorWriter error, Logger logger)
    : impl_(std::make_shared<Impl>(std::move(options), std::move(handler), std::move(error),
                                   std::move(logger))) {}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::bind() {
    auto& s = *impl_;
    beast::error_code ec;
    // A literal IP address is used as given; anything else is resolved and the first result is
    // taken.
    auto address = net::ip::make_address(s.options.host, ec);
    tcp::endpoint endpoint;
    if (ec) {
        tcp::resolver resolver(s.ioc);
        auto found = resolver.resolve(s.options.host, std::to_string(s.options.port), ec);
        if (ec || found.empty()) return false;
        endpoint = found.begin()->endpoint();
    } else {
        endpoint = tcp::endpoint(address, static_cast<unsigned short>(s.options.port));
    }
    s.acceptor.open(endpoint.protocol(), ec);
    if (ec) return false;
    // SO_REUSEADDR allows a quick restart; SO_REUSEPORT is never set, so a second service
    // cannot bind the same port and silently share its connections.
    s.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    s.acceptor.bind(endpoint, ec);
    if (!ec) s.acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        beast::error_code ignored;
        // Closed so that run() sees no open acceptor and returns at once.
        s.acceptor.close(ignored);
        return false;
    }
    // With port 0 the system picks a free port, and this records the real one.
    s.port = s.acceptor.local_endpoint().port();
    s.guard.emplace(s.ioc.get_executor());
    s.accept();
    return true;
}

int HttpServer::port() const {
    return impl_->port;
}

void HttpServer::run() {
    auto& s = *impl_;
    // Returns at once when bind() did not succeed or stop() has already begun.
    if (!s.acceptor.is_open() || s.stopping) return;
    s.running = true;
    s.ioc.run();
    s.running = false;
}

bool HttpServer::running() const {
    return impl_->running;
}

std::size_t HttpServer::open_connections() const {
    return impl_->live;
}

void HttpServer::stop() {
    auto& s = *impl_;
    std::lock_guard stop_lock(s.stop_mutex);
    if (s.stopped) return;
    s.stopped = true;
    s.stopping = true;
    // The acceptor, timer and session strands are touched only on the loop, so this work is posted
    // rather than done on the calling thread.
    net::post(s.ioc, [&s] {
        beast::error_code ignored;
        s.acceptor.close(ignored);
        s.retry.cancel();
        // Filled under the lock but destroyed after it is released: when a session's last
        // reference drops here, its destructor takes sessions_mutex in untrack.
        std::vector<std::shared_ptr<Session>> open;
        {
            std::lock_guard lock(s.sessions_mutex);
            for (auto& [ptr, weak] : s.sessions)
                if (auto p = weak.lock()) open.push_back(std::move(p));
        }
        for (auto& p : open) net::post(p->executor(), [p] { p->on_stop(); });
    });
    // Answers in progress get a bounded time to finish; then the loop is stopped.
    std::vector<std::shared_ptr<Session>> left;
    {
        std::unique_lock lock(s.sessions_mutex);
        // The wait happens only while run() drives the loop, because otherwise the posted work
        // never runs and no session could end.
        if (s.running)
            s.drained.wait_for(lock, std::chrono::seconds(5), [&s] { return s.sessions.empty(); });
        for (auto& [ptr, weak] : s.sessions)
            if (auto p = weak.lock()) left.push_back(std::move(p));
    }
    // Releasing the guard and stopping the loop leaves queued handlers unrun; their sessions end
    // when the io_context is destroyed.
    s.guard.reset();
    s.ioc.stop();
    // Producers still waiting for a slow client give up, so the workers can be joined.
    for (auto& p : left) p->abandon();
    left.clear();
    s.workers.join();
}

}  // namespace rotaly::http
