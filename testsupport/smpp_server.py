"""A small SMPP 3.4 server for tests: written apart from the client it checks, decoding with Python's
own codecs. Listens on 127.0.0.1 on a free port and prints one JSON object per line on stdout:
first {"port": N}, then what it received:
  {"event": "bind", "system_id", "password", "system_type", "interface_version"}
  {"event": "submit", "n", "dest", "esm_class", "data_coding", "udh": [ref, total, seq] | null,
   "units", "text"}                     (text decoded from UCS-2; "text_error" when it did not decode)
  {"event": "enquire_link_resp", "sequence", "status"}
  {"event": "unbind"}, {"event": "closed"}, {"event": "dropped", "n"}
It stops when its standard input closes.

Argument: a JSON object of how to behave (all optional):
  "bind": "ok" | "silent" | "close" | "nack" | "garbage" | "huge"   how to answer bind_transmitter
  "bind_status": n            command_status of bind_transmitter_resp
  "submit_statuses": [n, ...] command_status of the 1st, 2nd, ... submit_sm_resp (0 after the list)
  "silent_after": n           never answer submits after the n-th
  "drop_after": n             close the connection on the submit after the n-th
  "enquire_first": true       before answering the first submit, send enquire_link and wait for
                              its answer
  "ids": "numeric" | "text"   message ids "1001", "1002", ... or "msg-1", "msg-2", ...
"""
import json
import os
import socket
import struct
import sys
import threading

BIND_TRANSMITTER, SUBMIT_SM, UNBIND, ENQUIRE_LINK = 0x02, 0x04, 0x06, 0x15
RESPONSE, GENERIC_NACK = 0x80000000, 0x80000000

config = json.loads(sys.argv[1]) if len(sys.argv) > 1 else {}
out_lock = threading.Lock()
counter_lock = threading.Lock()
submits = [0]  # over all connections


def emit(event):
    with out_lock:
        sys.stdout.write(json.dumps(event, ensure_ascii=False) + "\n")
        sys.stdout.flush()


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_pdu(conn):
    header = read_exact(conn, 16)
    if header is None:
        return None
    length, command, status, sequence = struct.unpack(">IIII", header)
    body = read_exact(conn, length - 16) if length > 16 else b""
    return None if body is None else (command, status, sequence, body)


def send_pdu(conn, command, status, sequence, body=b""):
    conn.sendall(struct.pack(">IIII", 16 + len(body), command, status, sequence) + body)


def cstring(body, pos):
    end = body.index(b"\0", pos)
    return body[pos:end].decode("latin-1"), end + 1


def parse_submit(body):
    pos = 0
    _, pos = cstring(body, pos)  # service_type
    pos += 2
    _, pos = cstring(body, pos)  # source_addr
    pos += 2
    dest, pos = cstring(body, pos)
    esm_class = body[pos]
    pos += 3
    _, pos = cstring(body, pos)  # schedule_delivery_time
    _, pos = cstring(body, pos)  # validity_period
    pos += 2
    data_coding = body[pos]
    pos += 2
    sm_length = body[pos]
    message = body[pos + 1:pos + 1 + sm_length]
    udh = None
    if esm_class & 0x40:
        header_length = message[0]
        ies = message[1:1 + header_length]
        if ies[0] == 0x00 and ies[1] == 3:
            udh = [ies[2], ies[3], ies[4]]
        message = message[1 + header_length:]
    event = {"event": "submit", "dest": dest, "esm_class": esm_class, "data_coding": data_coding, "udh": udh,
             "units": len(message) // 2, "bytes": sm_length}
    try:
        event["text"] = message.decode("utf-16-be")  # strict: a split surrogate pair fails here
    except UnicodeDecodeError as e:
        event["text_error"] = str(e)
    return event


def answer_bind(conn, sequence):
    mode = config.get("bind", "ok")
    if mode == "silent":
        return
    if mode == "close":
        conn.shutdown(socket.SHUT_RDWR)
    elif mode == "nack":
        send_pdu(conn, GENERIC_NACK, 0x03, sequence)
    elif mode == "garbage":
        conn.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
    elif mode == "huge":
        conn.sendall(struct.pack(">IIII", 0xFFFFFFFF, RESPONSE | BIND_TRANSMITTER, 0, sequence))
    else:
        send_pdu(conn, RESPONSE | BIND_TRANSMITTER, config.get("bind_status", 0), sequence, b"TESTSMSC\0")


def answer_submit(conn, sequence, n):
    """False when the connection was dropped."""
    if n > config.get("drop_after", 1 << 30):
        emit({"event": "dropped", "n": n})
        conn.shutdown(socket.SHUT_RDWR)
        return False
    if n > config.get("silent_after", 1 << 30):
        return True
    if config.get("enquire_first") and n == 1:
        send_pdu(conn, ENQUIRE_LINK, 0, 777)
        pdu = read_pdu(conn)
        if pdu is None:
            return False
        emit({"event": "enquire_link_resp" if pdu[0] == RESPONSE | ENQUIRE_LINK else "unexpected",
              "sequence": pdu[2], "status": pdu[1]})
    statuses = config.get("submit_statuses", [])
    status = statuses[n - 1] if n <= len(statuses) else 0
    message_id = ("msg-%d" % n) if config.get("ids") == "text" else str(1000 + n)
    send_pdu(conn, RESPONSE | SUBMIT_SM, status, sequence, (message_id + "\0").encode() if status == 0 else b"")
    return True


def serve(conn):
    with conn:
        while True:
            pdu = read_pdu(conn)
            if pdu is None:
                emit({"event": "closed"})
                return
            command, _, sequence, body = pdu
            if command == BIND_TRANSMITTER:
                system_id, pos = cstring(body, 0)
                password, pos = cstring(body, pos)
                system_type, pos = cstring(body, pos)
                emit({"event": "bind", "system_id": system_id, "password": password, "system_type": system_type,
                      "interface_version": body[pos]})
                answer_bind(conn, sequence)
            elif command == SUBMIT_SM:
                with counter_lock:
                    submits[0] += 1
                    n = submits[0]
                event = parse_submit(body)
                event["n"] = n
                emit(event)
                if not answer_submit(conn, sequence, n):
                    return
            elif command == UNBIND:
                emit({"event": "unbind"})
                send_pdu(conn, RESPONSE | UNBIND, 0, sequence)
            elif command == ENQUIRE_LINK:
                send_pdu(conn, RESPONSE | ENQUIRE_LINK, 0, sequence)
            elif not command & RESPONSE:
                send_pdu(conn, GENERIC_NACK, 0x03, sequence)


def stop_when_stdin_closes():
    sys.stdin.read()
    os._exit(0)


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    emit({"port": server.getsockname()[1]})
    threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


main()
