// libSmsSdk.so: one SMPP 3.4 transmitter session over a non-blocking TCP socket. Every wait has a
// deadline counted from the start of the call; while waiting for an answer the session answers the
// gateway's enquire_link and unbind, so a session stays alive as long as calls come.

#include "smssdk.h"

#include "pdu.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <iconv.h>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using sms::pdu::Pdu;
namespace command = sms::pdu::command;
namespace status = sms::pdu::status;

// Used when the caller passes a null or empty server.
constexpr const char* DefaultServer = "127.0.0.1:2775";
// The longest mobile number accepted, in bytes, not counting the C-octet terminator.
constexpr std::size_t MaxDestinationBytes = 20;

// The values the C functions return. BadArgs (-6) covers a non-positive timeout, a bad number or
// text, and a text needing more than MaxParts parts.
enum Result {
    Ok = 0,
    Failed = -1,
    TimedOut = -2,
    Refused = -3,
    AlreadyBound = -4,
    Throttled = -5,
    BadArgs = -6
};

// GB18030 bytes as UTF-16BE; false when they are not valid GB18030.
bool toUtf16be(const std::string& gb18030, std::string& out) {
    iconv_t cd = iconv_open("UTF-16BE", "GB18030");
    if (cd == iconv_t(-1))
        return false;
    // A GB18030 sequence yields at most twice its byte count in UTF-16BE, so four times the input
    // plus four always leaves room; the unused tail is cut off afterwards.
    out.assign(gb18030.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(gb18030.data());
    std::size_t inLeft = gb18030.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    // Invalid or truncated input either makes iconv fail or leaves bytes unconverted; both give
    // false.
    const bool ok = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != std::size_t(-1) && inLeft == 0;
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return ok;
}

// Null C strings from callers become empty strings, which the checks below treat as missing.
std::string text(const char* s) {
    return s ? std::string(s) : std::string();
}

// Holds the one connection. m_fd is -1 when no session is bound, and m_input buffers bytes read
// past the last PDU returned.
class Session {
public:
    int connect(const std::string& server, int enterpriseId, const std::string& user,
                const std::string& password, int timeoutMs) {
        // Any earlier session is dropped first, even when the new arguments are then rejected.
        close();
        if (timeoutMs <= 0)
            return BadArgs;
        // The timeout is kept for later send and disconnect calls; here one deadline covers both
        // the TCP connect and the bind answer.
        m_timeout = std::chrono::milliseconds(timeoutMs);
        const Clock::time_point deadline = Clock::now() + m_timeout;
        const int opened = open(server.empty() ? DefaultServer : server, deadline);
        if (opened != Ok)
            return opened;
        Pdu answer;
        const int waited = request(
            command::BindTransmitter,
            sms::pdu::bindTransmitterBody(user, password, std::to_string(enterpriseId)), deadline, answer);
        if (waited != Ok) {
            close();
            return waited;
        }
        // A generic_nack or any non-Ok status closes the socket. Status 0x05 maps to AlreadyBound
        // (-4), 0x58 to Throttled (-5), and everything else to Refused (-3).
        if (answer.command == command::GenericNack || answer.status != status::Ok) {
            close();
            return answer.status == status::AlreadyBound ? AlreadyBound
                   : answer.status == status::Throttled  ? Throttled
                                                         : Refused;
        }
        return Ok;
    }

    // Sends one text as one or more submit_sm, waiting for each answer in turn, all within one
    // deadline of m_timeout from the start of the call. messageId gets the numeric id of the first
    // part. m_lastIds collects every accepted part's id, so after a failure in a later part it
    // still lists the parts that went through.
    int send(const std::string& mobile, const std::string& message, int* messageId) {
        if (messageId)
            *messageId = 0;
        m_lastIds.clear();
        // Without a bound session, send fails before its arguments are checked; messageId and the
        // ids have already been reset.
        if (m_fd < 0)
            return Failed;
        const Clock::time_point deadline = Clock::now() + m_timeout;
        std::string utf16;
        if (mobile.empty() || mobile.size() > MaxDestinationBytes || mobile.find('\0') != std::string::npos ||
            message.empty() || !toUtf16be(message, utf16))
            return BadArgs;
        // The reference byte grows with each text that passes the checks above and wraps from 255
        // to 0; all parts of one text share it.
        const std::vector<std::string> parts = sms::pdu::submitBodies(mobile, utf16, ++m_reference);
        if (parts.empty())
            return BadArgs;
        // Whatever the gateway sent since the last call (enquire_link, unbind) is dealt with first.
        if (!drain()) {
            close();
            return Failed;
        }
        // Parts go one at a time: the next is sent only after the gateway accepted the previous
        // one. A refusal returns without closing the session; request itself closes it on a broken
        // connection.
        for (const std::string& body : parts) {
            Pdu answer;
            const int waited = request(command::SubmitSm, body, deadline, answer);
            if (waited != Ok)
                return waited;
            if (answer.command == command::GenericNack || answer.status != status::Ok)
                return answer.status == status::Throttled ? Throttled : Refused;
            const std::string id = sms::pdu::leadingCString(answer.body);
            // Only the first part's id becomes a number, so "12345" gives 12345; a non-numeric id
            // gives 0.
            if (m_lastIds.empty() && messageId)
                *messageId = numericId(id);
            m_lastIds += (m_lastIds.empty() ? "" : ",") + id;
        }
        return Ok;
    }

    // The unbind answer does not change the result: whatever request returns, the socket is closed
    // and Ok is returned. Without a session the result is Failed.
    int disconnect() {
        if (m_fd < 0)
            return Failed;
        Pdu answer;
        request(command::Unbind, {}, Clock::now() + m_timeout, answer);
        close();
        return Ok;
    }

    const std::string& lastIds() const { return m_lastIds; }

private:
    // Opens the TCP connection to "host:port" (IPv6 addresses in brackets).
    int open(const std::string& server, Clock::time_point deadline) {
        // The last colon splits host from port, so "[::1]:2775" gives host "[::1]" and port
        // "2775"; the brackets are then removed.
        const std::size_t colon = server.rfind(':');
        if (colon == std::string::npos || colon + 1 == server.size())
            return Failed;
        std::string host = server.substr(0, colon);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        const std::string port = server.substr(colon + 1);
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // The port must be numeric; a service name fails the lookup.
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        if (host.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
            return Failed;
        int result = Failed;
        // Tries each resolved address until one connects. A failed address is closed and the next
        // one tried, while a timeout ends the loop because the shared deadline has passed.
        for (addrinfo* a = found; a && m_fd < 0; a = a->ai_next) {
            const int fd =
                ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0)
                continue;
            // A non-blocking connect normally reports EINPROGRESS, and finishConnect then waits
            // for the outcome.
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ||
                (errno == EINPROGRESS && finishConnect(fd, deadline, result)))
                m_fd = fd;
            else
                ::close(fd);
            if (result == TimedOut)
                break;
        }
        freeaddrinfo(found);
        // If no address connected, the result is Failed, or TimedOut when the deadline ran out.
        return m_fd >= 0 ? Ok : result;
    }

    // Writability means the connect attempt has finished; SO_ERROR then tells whether it
    // succeeded.
    static bool finishConnect(int fd, Clock::time_point deadline, int& result) {
        if (!waitFor(fd, POLLOUT, deadline)) {
            result = TimedOut;
            return false;
        }
        int error = 0;
        socklen_t size = sizeof error;
        return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }

    static int remainingMs(Clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Clamped because poll takes an int timeout; a past deadline gives 0, so poll only checks
        // readiness.
        return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : int(left);
    }

    // Waits until fd is ready for events; false at the deadline.
    static bool waitFor(int fd, short events, Clock::time_point deadline) {
        // An interrupted poll is retried with the time still left; other errors and the deadline
        // give false.
        for (;;) {
            pollfd p{fd, events, 0};
            const int n = ::poll(&p, 1, remainingMs(deadline));
            if (n > 0)
                return true;
            if (n == 0 || errno != EINTR)
                return false;
        }
    }

    bool writeAll(const std::string& bytes, Clock::time_point deadline) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE. EAGAIN
            // waits for room until the deadline, EINTR retries at once, and a partial write
            // resumes from sent.
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += std::size_t(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            else if (n < 0 && errno == EAGAIN && !waitFor(m_fd, POLLOUT, deadline))
                return false;
        }
        return true;
    }

    // Reads the next PDU. Ok, TimedOut at the deadline (nothing lost: a partial PDU stays
    // buffered), Failed when the connection closed or the stream is garbled.
    int readPdu(Clock::time_point deadline, Pdu& pdu) {
        for (;;) {
            // The header is checked as soon as 16 bytes are buffered. A length below 16 or above
            // MaxLength marks the stream as garbled; 00 00 00 10, for example, is a header-only
            // PDU of 16 bytes.
            if (m_input.size() >= sms::pdu::HeaderLength) {
                const std::uint32_t length = sms::pdu::lengthOf(m_input.data());
                if (length < sms::pdu::HeaderLength || length > sms::pdu::MaxLength)
                    return Failed;
                if (m_input.size() >= length) {
                    pdu = sms::pdu::decode(m_input.data(), length);
                    // Bytes past this PDU stay in m_input for the next call.
                    m_input.erase(0, length);
                    return Ok;
                }
            }
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0)
                m_input.append(buffer, std::size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                return Failed;
            else if (errno == EAGAIN && !waitFor(m_fd, POLLIN, deadline))
                return TimedOut;
        }
    }

    // Answers a request of the gateway; false when it ends the session (unbind).
    bool answer(const Pdu& request) {
        // enquire_link and unbind get their response with the response bit set (0x15 becomes
        // 0x80000015) and status Ok. Any other request gets generic_nack with InvalidCommandId and
        // the same sequence.
        Pdu response{request.command | command::ResponseBit, status::Ok, request.sequence, {}};
        if (request.command != command::EnquireLink && request.command != command::Unbind)
            response = {command::GenericNack, status::InvalidCommandId, request.sequence, {}};
        // Uses a fresh deadline of m_timeout rather than the deadline of the call in progress.
        const bool sent = writeAll(sms::pdu::encode(response), Clock::now() + m_timeout);
        return sent && request.command != command::Unbind;
    }

    // Sends a request and waits for its answer (its response or a generic_nack of its sequence).
    int request(std::uint32_t commandId, const std::string& body, Clock::time_point deadline,
                Pdu& answerPdu) {
        // Sequence numbers run from 1 to 0x7FFFFFFF and then start again at 1, so 0 is never used.
        const std::uint32_t sequence = m_sequence;
        m_sequence = m_sequence >= 0x7FFFFFFF ? 1 : m_sequence + 1;
        if (!writeAll(sms::pdu::encode({commandId, 0, sequence, body}), deadline)) {
            close();
            return Failed;
        }
        for (;;) {
            const int read = readPdu(deadline, answerPdu);
            // A broken stream closes the socket, while a timeout keeps both the socket and any
            // partial PDU for the next call.
            if (read == Failed)
                close();
            if (read != Ok)
                return read;
            if (answerPdu.sequence == sequence && (answerPdu.command == (commandId | command::ResponseBit) ||
                                                   answerPdu.command == command::GenericNack))
                return Ok;
            // Responses to other sequences are dropped. Requests from the gateway are answered,
            // and an unbind or a failed answer ends the session.
            if (!(answerPdu.command & command::ResponseBit) && !answer(answerPdu)) {
                close();
                return Failed;
            }
        }
    }

    // Deals with what arrived between calls; false when the session is gone.
    bool drain() {
        for (;;) {
            Pdu pdu;
            // A deadline of now means poll does not wait, so the loop reads only what has already
            // arrived and stops with TimedOut when nothing is left; stray responses are discarded.
            const int read = readPdu(Clock::now(), pdu);
            if (read == TimedOut)
                return true;
            if (read == Failed || (!(pdu.command & command::ResponseBit) && !answer(pdu)))
                return false;
        }
    }

    // Allowing at most ten digits keeps stoll in range. Values above INT_MAX, such as
    // "4294967295", give 0, just like a non-numeric id.
    static int numericId(const std::string& id) {
        if (id.empty() || id.size() > 10 || id.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        const long long value = std::stoll(id);
        return value <= INT_MAX ? int(value) : 0;
    }

    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        // Clearing the buffer keeps bytes from an old connection from being read as the next PDU
        // of a new one.
        m_input.clear();
    }

    int m_fd = -1;
    // The default until connect replaces it with its timeoutMs.
    std::chrono::milliseconds m_timeout{3000};
    std::uint32_t m_sequence = 1;
    // It is incremented before use, so the first text carries reference 1.
    std::uint8_t m_reference = 0;
    std::string m_input;
    std::string m_lastIds;
};

// One session serves the whole process. Each C entry point holds the mutex for its full call, so
// calls from several threads run one after another.
std::mutex sessionMutex;
Session session;

} // namespace

extern "C" {

// reserved is accepted to match the interface and is ignored.
int Sms_Connect(const char* server, int enterpriseId, const char* user, const char* password, int timeoutMs,
                int /*reserved*/) {
    std::lock_guard<std::mutex> lock(sessionMutex);
    return session.connect(text(server), enterpriseId, text(user), text(password), timeoutMs);
}

int Sms_Send(const char* mobile, const char* message, int* messageId) {
    std::lock_guard<std::mutex> lock(sessionMutex);
    return session.send(text(mobile), text(message), messageId);
}

int Sms_DisConnect(void) {
    std::lock_guard<std::mutex> lock(sessionMutex);
    return session.disconnect();
}

// Returns the full length of the ids whatever size is, so a call with no buffer gives the size to
// allocate. The copy is cut to size-1 bytes and always terminated: ids "12,13" with size 3 give
// "12" and a return value of 5.
int Sms_LastMessageId(char* buffer, int size) {
    std::lock_guard<std::mutex> lock(sessionMutex);
    const std::string& ids = session.lastIds();
    if (buffer && size > 0) {
        const std::size_t n = std::min(ids.size(), std::size_t(size - 1));
        std::memcpy(buffer, ids.data(), n);
        buffer[n] = '\0';
    }
    return int(ids.size());
}

} // extern "C"
