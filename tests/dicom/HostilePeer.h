/*
 * Runs a DICOM upper layer responder on an ephemeral loopback port, serving one connection at a
 * time on its own thread. The constructor binds and starts serve, which hands each accepted socket
 * to converse; converse negotiates in associate, then loops over readMessage, which rebuilds
 * commands and datasets from P-DATA-TF PDUs through readPdu and readExactly. Each request is
 * answered by respond, which builds a command and splits it with sendPdv, and the Mode fixed at
 * construction decides how C-FIND and C-STORE are answered. The destructor sets m_stop, which
 * every blocking loop checks, then joins. Counters are atomics and the requestor's implementation
 * identifiers sit behind m_mutex, so another thread can read them while the peer thread writes.
 */
#pragma once

// A DICOM peer written from the bytes of the upper layer protocol (PS3.8)
// on the loopback interface, on a thread of its own, that misbehaves on
// purpose: answers the workstation's toolkit cannot take, answers that
// trickle, lists that fail part-way, an archive that refuses. It accepts any
// association (implicit VR little endian for every context) and answers
// C-ECHO with success.

#include <QByteArray>
#include <QList>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace DicomPeers {

class HostilePeer {
public:
    enum class Mode {
        DeepNesting,    // one worklist entry nested `levels` sequences deep
        Trickle,        // one worklist entry every 4 seconds, without end
        PartialFailure, // two worklist entries, then status A700
        RefusingArchive // every C-STORE refused with status A700
    };

    // levels only matters for DeepNesting; the default 50000 levels adds 50000 × 32 = 1,600,000
    // bytes of sequence markup to the one entry.
    explicit HostilePeer(Mode mode, int levels = 50000) : m_mode(mode), m_levels(levels)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The address keeps port 0, so the kernel picks a free port. If bind or listen fails,
        // m_port stays 0 and no thread starts, and the destructor then only closes the socket.
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last so that m_listener and m_port are set before serve runs on the new thread.
        m_thread = std::thread([this] { serve(); });
    }
    ~HostilePeer()
    {
        // serve, readExactly and pause each notice the flag within about 100 ms, so join waits at
        // most that long plus any send still in progress.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    HostilePeer(const HostilePeer &) = delete;
    HostilePeer &operator=(const HostilePeer &) = delete;

    int port() const { return m_port; }
    // Associations accepted and C-STOREs received so far.
    int associations() const { return m_associations; }
    int stores() const { return m_stores; }
    // The implementation class UID and version name the last requestor sent.
    QByteArray implementationClassUid() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_implementation;
    }
    QByteArray implementationVersionName() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_version;
    }

private:
    // --- bytes -----------------------------------------------------------
    static void be16(QByteArray &b, quint16 v)
    {
        // Big-endian, as PS3.8 PDU and item headers use; the DIMSE content itself uses le16/le32.
        b.append(char(v >> 8)).append(char(v));
    }
    static void be32(QByteArray &b, quint32 v)
    {
        be16(b, quint16(v >> 16));
        be16(b, quint16(v));
    }
    static void le16(QByteArray &b, quint16 v) { b.append(char(v)).append(char(v >> 8)); }
    static void le32(QByteArray &b, quint32 v)
    {
        le16(b, quint16(v));
        le16(b, quint16(v >> 16));
    }
    static quint32 readBe32(const QByteArray &b, qsizetype at)
    {
        // Bytes are cast through uchar so that values of 0x80 and up do not sign-extend into the
        // high bits.
        return quint32(uchar(b[at])) << 24 | quint32(uchar(b[at + 1])) << 16 | quint32(uchar(b[at + 2])) << 8 |
               quint32(uchar(b[at + 3]));
    }
    static quint16 readLe16(const QByteArray &b, qsizetype at)
    {
        return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
    }
    // An implicit VR little endian element; text values padded to even length.
    static void element(QByteArray &b, quint16 group, quint16 elem, QByteArray value, char pad = ' ')
    {
        // Values must have even length, so a one-byte odd value such as "P1" plus its pad becomes
        // two bytes; UIDs pass '\0' as the pad, text keeps the space.
        if (value.size() % 2)
            value.append(pad);
        le16(b, group);
        le16(b, elem);
        // Implicit VR carries no VR code: group, element and a 32-bit length make an 8-byte header
        // before the value.
        le32(b, quint32(value.size()));
        b.append(value);
    }
    static QByteArray us(quint16 v)
    {
        QByteArray b;
        le16(b, v);
        return b;
    }

    // --- socket ----------------------------------------------------------
    // Waits for `n` bytes; false when the peer went or the test ends.
    bool readExactly(int fd, QByteArray &out, qsizetype n)
    {
        out.clear();
        while (out.size() < n) {
            pollfd p{fd, POLLIN, 0};
            // Checked before each poll, so a silent peer still lets the thread stop within one 100
            // ms timeout.
            if (m_stop)
                return false;
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[65536];
            // Asks for no more than is still missing, so bytes of the next PDU stay in the socket;
            // recv returning 0 means the peer closed.
            const ssize_t got = ::recv(fd, buffer, size_t(std::min<qsizetype>(n - out.size(), sizeof buffer)), 0);
            if (got <= 0)
                return false;
            out.append(buffer, got);
        }
        return true;
    }
    bool writeAll(int fd, const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            if (m_stop)
                return false;
            // MSG_NOSIGNAL makes a closed peer show up as an error return rather than a SIGPIPE
            // that would end the process.
            const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // Sleeps up to `ms`, ending early when the test ends.
    bool pause(int ms)
    {
        // Sleeps in 50 ms steps, so pause(4000) is 80 steps and ends within 50 ms of m_stop being
        // set.
        for (int waited = 0; waited < ms && !m_stop; waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !m_stop;
    }
    struct Pdu {
        quint8 type = 0;
        QByteArray body;
    };
    bool readPdu(int fd, Pdu &pdu)
    {
        QByteArray head;
        if (!readExactly(fd, head, 6))
            return false;
        pdu.type = quint8(head[0]);
        // The 6-byte header is type, one reserved byte and a big-endian body length.
        const quint32 length = readBe32(head, 2);
        // Bodies over 64 MiB end the association instead of being buffered.
        if (length > 64 * 1024 * 1024)
            return false;
        return readExactly(fd, pdu.body, qsizetype(length));
    }
    // Sends a command or a dataset in P-DATA-TF PDUs of at most 16 kB.
    bool sendPdv(int fd, quint8 context, const QByteArray &data, bool command)
    {
        // Stays below the 16384-byte maximum PDU length that associate announces to the requestor.
        constexpr qsizetype Chunk = 16000;
        qsizetype at = 0;
        // do-while so that even empty data goes out as one PDV marked last.
        do {
            const QByteArray part = data.mid(at, Chunk);
            at += part.size();
            const bool last = at >= data.size();
            QByteArray pdu;
            pdu.append(char(0x04)).append(char(0));
            // PDU length counts the 4-byte PDV length, the context byte, the control byte and the
            // data: part + 6.
            be32(pdu, quint32(part.size() + 6));
            be32(pdu, quint32(part.size() + 2));
            // Control byte: bit 0 set for a command fragment, bit 1 set on the final fragment.
            pdu.append(char(context)).append(char((command ? 1 : 0) | (last ? 2 : 0)));
            pdu.append(part);
            if (!writeAll(fd, pdu))
                return false;
        } while (at < data.size());
        return true;
    }

    // --- messages ----------------------------------------------------------
    struct Message {
        quint8 context = 0;
        QByteArray command;
        QByteArray dataset;
        // field is the command field (0000,0100); id is the message ID (0000,0110) that respond
        // echoes back.
        quint16 field = 0;
        quint16 id = 0;
        QByteArray sopClass;
        QByteArray sopInstance;
    };
    static void parseCommand(Message &m)
    {
        qsizetype at = 0;
        bool hasData = false;
        // Walks 8-byte implicit VR headers, keeping only group 0000 elements; mid clips a value
        // that runs past the end.
        while (at + 8 <= m.command.size()) {
            const quint16 group = readLe16(m.command, at), elem = readLe16(m.command, at + 2);
            const quint32 length = quint32(readLe16(m.command, at + 4)) | quint32(readLe16(m.command, at + 6)) << 16;
            const QByteArray value = m.command.mid(at + 8, qsizetype(length));
            at += 8 + qsizetype(length);
            if (group != 0)
                continue;
            if (elem == 0x0002)
                m.sopClass = value;
            else if (elem == 0x1000)
                m.sopInstance = value;
            else if (elem == 0x0100 && value.size() >= 2)
                m.field = readLe16(value, 0);
            else if (elem == 0x0110 && value.size() >= 2)
                m.id = readLe16(value, 0);
            else if (elem == 0x0800 && value.size() >= 2)
                hasData = readLe16(value, 0) != 0x0101;
        }
        if (!hasData)
            m.dataset = QByteArray(); // marks "no dataset follows"
    }
    static bool expectsDataset(const QByteArray &command)
    {
        Message m;
        m.command = command;
        qsizetype at = 0;
        while (at + 8 <= command.size()) {
            const quint16 group = readLe16(command, at), elem = readLe16(command, at + 2);
            const quint32 length = quint32(readLe16(command, at + 4)) | quint32(readLe16(command, at + 6)) << 16;
            if (group == 0 && elem == 0x0800 && length >= 2)
                return readLe16(command, at + 8) != 0x0101;
            at += 8 + qsizetype(length);
        }
        return false;
    }
    // Reads PDUs until one message (command and any dataset) is complete; a
    // release request is answered and ends the association.
    bool readMessage(int fd, Message &m)
    {
        bool commandDone = false, needData = false;
        m = Message();
        while (true) {
            Pdu pdu;
            if (!readPdu(fd, pdu))
                return false;
            // Answering the release with A-RELEASE-RP and returning false ends converse's loop, so
            // the socket is closed.
            if (pdu.type == 0x05) { // A-RELEASE-RQ
                QByteArray rp;
                rp.append(char(0x06)).append(char(0));
                be32(rp, 4);
                be32(rp, 0);
                writeAll(fd, rp);
                return false;
            }
            if (pdu.type != 0x04)
                return false;
            qsizetype at = 0;
            // A PDU may hold several PDVs: each has a 4-byte length covering context byte, control
            // byte and data, so 100 data bytes give length 102 and advance `at` by 106.
            while (at + 6 <= pdu.body.size()) {
                const quint32 length = readBe32(pdu.body, at);
                if (length < 2)
                    return false;
                m.context = quint8(pdu.body[at + 4]);
                const quint8 header = quint8(pdu.body[at + 5]);
                const QByteArray data = pdu.body.mid(at + 6, qsizetype(length) - 2);
                at += 4 + qsizetype(length);
                // Command fragments accumulate until the last-fragment bit; only then is the data
                // set type known.
                if (header & 1) {
                    m.command += data;
                    if (header & 2) {
                        commandDone = true;
                        needData = expectsDataset(m.command);
                        if (!needData) {
                            parseCommand(m);
                            return true;
                        }
                    }
                } else {
                    m.dataset += data;
                    // The dataset counts as complete only once the command is; parseCommand is run
                    // and the dataset saved and put back around it so the accumulated bytes
                    // survive.
                    if ((header & 2) && commandDone) {
                        const QByteArray dataset = m.dataset;
                        parseCommand(m);
                        m.dataset = dataset;
                        return true;
                    }
                }
            }
        }
    }
    bool respond(int fd, const Message &request, quint16 field, quint16 status, const QByteArray &dataset = {})
    {
        QByteArray body;
        element(body, 0x0000, 0x0002, request.sopClass, '\0');
        element(body, 0x0000, 0x0100, us(field));
        // (0000,0120) is the message ID being responded to, taken from the request's (0000,0110).
        element(body, 0x0000, 0x0120, us(request.id));
        // 0x0101 says no dataset follows; 0x0102 is sent when a dataset will follow the command.
        element(body, 0x0000, 0x0800, us(dataset.isEmpty() ? 0x0101 : 0x0102));
        element(body, 0x0000, 0x0900, us(status));
        if (!request.sopInstance.isEmpty())
            element(body, 0x0000, 0x1000, request.sopInstance, '\0');
        QByteArray command;
        QByteArray groupLength;
        // The group length (0000,0000) must count every group 0000 byte after it, so it is
        // computed once body is complete and then placed first.
        le32(groupLength, quint32(body.size()));
        element(command, 0x0000, 0x0000, groupLength);
        command += body;
        if (!sendPdv(fd, request.context, command, true))
            return false;
        // A dataset is sent only after the whole command, on the same presentation context the
        // request used.
        return dataset.isEmpty() || sendPdv(fd, request.context, dataset, false);
    }
    QByteArray entry(const QByteArray &name, const QByteArray &accession, bool deep) const
    {
        QByteArray d;
        // Specific character set, followed by accession number, patient name and a patient ID
        // derived from the accession.
        element(d, 0x0008, 0x0005, "ISO_IR 192");
        element(d, 0x0008, 0x0050, accession);
        element(d, 0x0010, 0x0010, name);
        element(d, 0x0010, 0x0020, "P" + accession);
        if (deep) {
            // Request Attributes Sequence, undefined lengths, one item per level.
            for (int i = 0; i < m_levels; ++i) {
                le16(d, 0x0040);
                le16(d, 0x0275);
                le32(d, 0xffffffff);
                le16(d, 0xfffe);
                le16(d, 0xe000);
                le32(d, 0xffffffff);
            }
            // Closes the levels innermost first: an item delimiter (fffe,e00d) then a sequence
            // delimiter (fffe,e0dd), each with zero length.
            for (int i = 0; i < m_levels; ++i) {
                le16(d, 0xfffe);
                le16(d, 0xe00d);
                le32(d, 0);
                le16(d, 0xfffe);
                le16(d, 0xe0dd);
                le32(d, 0);
            }
        }
        return d;
    }

    // --- the association ---------------------------------------------------
    bool associate(int fd)
    {
        Pdu rq;
        // 68 bytes is the fixed part of A-ASSOCIATE-RQ: version, reserved bytes, two 16-byte AE
        // titles and 32 reserved bytes; variable items start after it.
        if (!readPdu(fd, rq) || rq.type != 0x01 || rq.body.size() < 68)
            return false;
        QByteArray ac;
        // Protocol version 1 in the A-ASSOCIATE-AC fixed part, then two reserved bytes.
        ac.append(char(0)).append(char(1)).append(char(0)).append(char(0));
        ac.append(rq.body.mid(4, 32)); // the called and calling AE titles as asked
        ac.append(QByteArray(32, '\0'));
        const QByteArray appContext = "1.2.840.10008.3.1.1.1";
        ac.append(char(0x10)).append(char(0));
        be16(ac, quint16(appContext.size()));
        ac.append(appContext);
        const QByteArray implicitLe = "1.2.840.10008.1.2";
        qsizetype at = 68;
        while (at + 4 <= rq.body.size()) {
            const quint8 type = quint8(rq.body[at]);
            // Item lengths are big-endian 16-bit; the loop advances past each item by its 4-byte
            // header plus that length.
            const quint16 length = quint16(uchar(rq.body[at + 2]) << 8 | uchar(rq.body[at + 3]));
            if (type == 0x50) {
                // User information: the requestor's implementation class UID and version name.
                qsizetype sub = at + 4;
                // Sub-items are bounded by both the user information item and the PDU body.
                while (sub + 4 <= at + 4 + length && sub + 4 <= rq.body.size()) {
                    const quint8 subType = quint8(rq.body[sub]);
                    const quint16 subLength = quint16(uchar(rq.body[sub + 2]) << 8 | uchar(rq.body[sub + 3]));
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    if (subType == 0x52)
                        m_implementation = rq.body.mid(sub + 4, subLength);
                    else if (subType == 0x55)
                        m_version = rq.body.mid(sub + 4, subLength);
                    sub += 4 + subLength;
                }
            }
            // Every proposed presentation context (0x20) is accepted regardless of its abstract or
            // proposed transfer syntaxes: an AC item 0x21 echoes the context ID and result 0, with
            // implicit VR little endian as a 0x40 sub-item.
            if (type == 0x20 && length >= 1) {
                ac.append(char(0x21)).append(char(0));
                // 4 bytes of ID, reserved, result and reserved, plus the 4-byte sub-item header
                // and the 17-character UID: 25.
                be16(ac, quint16(4 + 4 + implicitLe.size()));
                ac.append(rq.body[at + 4]).append(char(0)).append(char(0)).append(char(0));
                ac.append(char(0x40)).append(char(0));
                be16(ac, quint16(implicitLe.size()));
                ac.append(implicitLe);
            }
            at += 4 + length;
        }
        const QByteArray implementation = "1.2.826.0.1.3680043.9.7133.99";
        QByteArray user;
        // Maximum length sub-item (0x51) announces 16384, the receive limit that sendPdv's
        // 16000-byte chunks are kept under on the requestor side too.
        user.append(char(0x51)).append(char(0));
        be16(user, 4);
        be32(user, 16384);
        user.append(char(0x52)).append(char(0));
        be16(user, quint16(implementation.size()));
        user.append(implementation);
        ac.append(char(0x50)).append(char(0));
        be16(ac, quint16(user.size()));
        ac.append(user);
        QByteArray pdu;
        pdu.append(char(0x02)).append(char(0));
        be32(pdu, quint32(ac.size()));
        pdu.append(ac);
        return writeAll(fd, pdu);
    }

    void converse(int fd)
    {
        if (!associate(fd))
            return;
        // Counted only once the A-ASSOCIATE-AC has been written.
        ++m_associations;
        Message m;
        while (readMessage(fd, m)) {
            // Each branch answers with the request's command field plus 0x8000, as DIMSE responses
            // do.
            if (m.field == 0x0030) { // C-ECHO-RQ
                if (!respond(fd, m, 0x8030, 0x0000))
                    return;
            } else if (m.field == 0x0001) { // C-STORE-RQ
                ++m_stores;
                // Every C-STORE is counted, whether it is accepted or refused.
                if (!respond(fd, m, 0x8001, m_mode == Mode::RefusingArchive ? 0xa700 : 0x0000))
                    return;
            } else if (m.field == 0x0020) { // C-FIND-RQ
                switch (m_mode) {
                case Mode::DeepNesting:
                    // 0xff00 is the pending status carrying the entry; the final 0x0000 with no
                    // dataset ends the query.
                    if (!respond(fd, m, 0x8020, 0xff00, entry("Deep^Nest", "DEEP1", true)) ||
                        !respond(fd, m, 0x8020, 0x0000))
                        return;
                    break;
                case Mode::Trickle:
                    // Never sends a final status: it ends only when a send fails, the requestor
                    // leaves or pause sees m_stop.
                    for (int n = 1;; ++n) {
                        if (!respond(fd, m, 0x8020, 0xff00, entry("Slow^" + QByteArray::number(n), "SLOW" + QByteArray::number(n), false)) ||
                            !pause(4000))
                            return;
                    }
                case Mode::PartialFailure:
                    if (!respond(fd, m, 0x8020, 0xff00, entry("First^One", "PART1", false)) ||
                        !respond(fd, m, 0x8020, 0xff00, entry("Second^Two", "PART2", false)) ||
                        !respond(fd, m, 0x8020, 0xa700))
                        return;
                    break;
                case Mode::RefusingArchive:
                    if (!respond(fd, m, 0x8020, 0x0000))
                        return;
                    break;
                }
            } else {
                // Any other command ends the association by closing the socket, with no abort PDU.
                return;
            }
        }
    }

    void serve()
    {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            // The 100 ms timeout lets the loop see m_stop while no connection is pending.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            // Blocks until this association ends, so a second requestor waits in the listen
            // backlog of 8.
            converse(fd);
            ::close(fd);
        }
    }

    Mode m_mode;
    int m_levels;
    int m_listener = -1;
    int m_port = 0;
    // Written by the destructor and read by the peer thread, hence atomic.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_associations{0};
    std::atomic<int> m_stores{0};
    // Guards m_implementation and m_version, written in associate and read by the accessors.
    mutable std::mutex m_mutex;
    QByteArray m_implementation;
    QByteArray m_version;
    std::thread m_thread;
};

} // namespace DicomPeers
