// An SMPP 3.4 gateway for tests, built on the `smpp` package of the npm registry (0.5.1): it parses
// and writes the PDUs, so the client under test is checked against a protocol implementation that is
// not ours. Listens on 127.0.0.1 on a free port and prints one JSON object per line on stdout:
// first {"port": N, "smpp": "<package version>"}, then what it received:
//   {"event": "bind", "system_id", "password", "system_type", "interface_version"}
//   {"event": "submit", "n", "dest", "esm_class", "data_coding", "udh": [ref, total, seq] | null,
//    "units", "bytes", "text", "well_formed"}   text decoded from UCS-2 by the package; well_formed
//                                               is false when the part holds a split surrogate pair
//   {"event": "message", "dest", "text", "parts", "well_formed"}   a whole message: every part
//    accepted (answered with status 0), concatenated parts joined in the order of their UDH numbers
//   {"event": "enquire_link_resp" | "unexpected", "sequence", "status"}
//   {"event": "unbind"}, {"event": "closed"}, {"event": "dropped", "n"}, {"event": "error", "message"}
// It stops when its standard input closes.
//
// Argument: a JSON object of how to behave (all optional):
//   "port": n                   listen on this port instead of a free one (for trying by hand)
//   "bind": "ok" | "silent" | "close" | "nack" | "garbage" | "huge"   how to answer bind_transmitter
//           (garbage and huge write raw bytes that are no SMPP: an HTTP answer, a 4 GB PDU length)
//   "submit": "garbage" | "huge"  answer every submit_sm with such raw bytes
//   "bind_status": n            command_status of bind_transmitter_resp
//   "submit_statuses": [n, ...] command_status of the 1st, 2nd, ... submit_sm_resp (0 after the list)
//   "silent_after": n           never answer submits after the n-th
//   "drop_after": n             close the connection on the submit after the n-th
//   "enquire_first": true       before answering the first submit, send enquire_link and wait for
//                               its answer
//   "ids": "numeric" | "text"   message ids "1001", "1002", ... or "msg-1", "msg-2", ...
// Submits are counted over all connections.
'use strict';

let smpp, version;
try {
    smpp = require('smpp');
    version = require('smpp/package.json').version;
} catch (e) {
    process.stderr.write(`the npm package smpp is not installed where NODE_PATH (${process.env.NODE_PATH || ''}) ` +
                         `points; scripts/install-deps installs it\n`);
    process.exit(2);
}

const Expected = '0.5.1';
if (version !== Expected) {
    process.stderr.write(`smpp ${version} found where ${Expected} is expected\n`);
    process.exit(2);
}

const config = process.argv[2] ? JSON.parse(process.argv[2]) : {};
const emit = (event) => process.stdout.write(JSON.stringify(event) + '\n');
const Never = Infinity;

// A surrogate without its partner: a pair split across two parts decodes to one in each.
const LoneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

let submits = 0;
let sessions = 0;

// The 8-bit concatenation element of a part's header as [reference, total, number], or null.
function concatenation(udh) {
    const element = (udh || []).find((e) => e[0] === 0x00 && e[1] === 3);
    return element ? [element[2], element[3], element[4]] : null;
}

// Writes bytes that are no SMPP answer to pdu: an HTTP answer, or the header of a response whose
// length field says 4 GB. False for any other mode.
function answerRaw(session, pdu, mode) {
    if (mode === 'garbage') {
        session.socket.write('HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n');
    } else if (mode === 'huge') {
        const header = Buffer.alloc(16);
        header.writeUInt32BE(0xFFFFFFFF, 0);
        header.writeUInt32BE((pdu.command_id | 0x80000000) >>> 0, 4);
        header.writeUInt32BE(pdu.sequence_number, 12);
        session.socket.write(header);
    } else {
        return false;
    }
    return true;
}

function answerBind(session, pdu) {
    const mode = config.bind || 'ok';
    if (mode === 'silent' || answerRaw(session, pdu, mode))
        return;
    if (mode === 'close')
        session.destroy();
    else if (mode === 'nack')
        session.send(new smpp.PDU('generic_nack',
                                  {sequence_number: pdu.sequence_number, command_status: smpp.ESME_RINVCMDID}));
    else
        session.send(pdu.response({command_status: config.bind_status || 0, system_id: 'TESTSMSC'}));
}

function serve(session) {
    const id = ++sessions;
    const pending = new Map(); // "dest/reference" -> parts accepted so far, by number

    // Emits the whole message once every part of it has been accepted.
    function accepted(submit) {
        if (!submit.udh) {
            emit({event: 'message', dest: submit.dest, text: submit.text, parts: 1, well_formed: submit.well_formed});
            return;
        }
        const [reference, total, number] = submit.udh;
        const key = `${id}/${submit.dest}/${reference}`;
        const parts = pending.get(key) || new Map();
        parts.set(number, submit);
        pending.set(key, parts);
        if (parts.size < total)
            return;
        pending.delete(key);
        const ordered = [...parts.keys()].sort((a, b) => a - b).map((n) => parts.get(n));
        emit({event: 'message', dest: submit.dest, text: ordered.map((p) => p.text).join(''), parts: total,
              well_formed: ordered.every((p) => p.well_formed)});
    }

    function answerSubmit(pdu, submit) {
        const n = submit.n;
        if (n > (config.drop_after ?? Never)) {
            emit({event: 'dropped', n});
            session.destroy();
            return;
        }
        if (n > (config.silent_after ?? Never) || answerRaw(session, pdu, config.submit))
            return;
        const status = (config.submit_statuses || [])[n - 1] || 0;
        const messageId = config.ids === 'text' ? `msg-${n}` : String(1000 + n);
        session.send(pdu.response(status ? {command_status: status} : {message_id: messageId}));
        if (!status)
            accepted(submit);
    }

    session.on('bind_transmitter', (pdu) => {
        emit({event: 'bind', system_id: pdu.system_id, password: pdu.password, system_type: pdu.system_type,
              interface_version: pdu.interface_version});
        answerBind(session, pdu);
    });

    session.on('submit_sm', (pdu) => {
        const message = pdu.short_message || {};
        const text = typeof message.message === 'string' ? message.message : '';
        const udhBytes = (message.udh || []).reduce((sum, e) => sum + e.length, 0);
        const submit = {event: 'submit', n: ++submits, dest: pdu.destination_addr, esm_class: pdu.esm_class,
                        data_coding: pdu.data_coding, udh: concatenation(message.udh), units: text.length,
                        bytes: (udhBytes ? udhBytes + 1 : 0) + text.length * 2, text,
                        well_formed: !LoneSurrogate.test(text)};
        emit(submit);
        if (config.enquire_first && submit.n === 1) {
            session.enquire_link({sequence_number: 777}, (answer) => {
                emit({event: answer.command === 'enquire_link_resp' ? 'enquire_link_resp' : 'unexpected',
                      sequence: answer.sequence_number, status: answer.command_status});
                answerSubmit(pdu, submit);
            });
            return;
        }
        answerSubmit(pdu, submit);
    });

    session.on('unbind', (pdu) => {
        emit({event: 'unbind'});
        session.send(pdu.response());
    });
    session.on('enquire_link', (pdu) => session.send(pdu.response()));
    session.on('unknown', (pdu) => session.send(pdu.response()));
    session.on('error', (e) => {
        emit({event: 'error', message: String(e.message || e)});
        session.destroy();
    });
    session.on('close', () => emit({event: 'closed'}));
}

const server = smpp.createServer(serve);
server.listen(config.port || 0, '127.0.0.1', () => emit({port: server.address().port, smpp: version}));
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
