#pragma once
/* libSmsSdk.so: the SMS gateway client library. Tarvo loads it at run time from its program folder
 * by name and calls these functions; it speaks SMPP 3.4 to the gateway as a transmitter.
 *
 * Texts are zero-terminated GB18030 (GBK) byte strings. One session per process; calls are meant
 * for one thread (they are serialised).
 *
 * Sms_Connect(server, enterpriseId, user, password, timeoutMs, reserved)
 *   server       "host:port" (a name or an address; "[::1]:2775" for IPv6); empty or null:
 *                "127.0.0.1:2775".
 *   enterpriseId sent as system_type (decimal text); user as system_id; password as password.
 *   timeoutMs    how long, from the call, to wait for the connection and each answer; it is also
 *                the timeout of every later Sms_Send and Sms_DisConnect (Tarvo passes 3000).
 *   reserved     pass 0.
 *   Closes a session that is still open first. Results: 0 connected and bound; -1 connection
 *   failed (refused, unknown host, closed or garbled answer); -2 no answer within timeoutMs;
 *   -3 bind refused for the account; -4 already bound elsewhere (ESME_RALYBND); -5 throttled
 *   (ESME_RTHROTTLED); -6 bad arguments.
 *
 * Sms_Send(mobile, text, messageId)
 *   Sends text as UCS-2; a text longer than 70 UTF-16 units goes as concatenated parts of at most
 *   67 units (8-bit reference UDH), never splitting a surrogate pair. Results: 0 sent; -1 not
 *   connected or the connection was lost (the session is closed); -2 no answer within the
 *   timeout; -3 refused by the gateway; -5 throttled; -6 bad arguments (empty mobile number, a
 *   mobile number over 20 bytes, a text that is empty, undecodable or longer than 255 parts).
 *   *messageId (when not null) is set to the gateway's message id of the first part when that id
 *   is a decimal number that fits, otherwise to 0.
 *
 * Sms_DisConnect()
 *   Sends unbind, waits for its answer (within the timeout) and closes the connection. 0 done;
 *   -1 there was no session.
 *
 * Sms_LastMessageId(buffer, size)
 *   Copies the gateway's message ids of the last Sms_Send (every part, comma-separated) into buffer
 *   (zero-terminated, cut to size - 1 bytes); returns the full length.
 */

#ifdef __cplusplus
extern "C" {
#endif

#define SMS_EXPORT __attribute__((visibility("default")))

SMS_EXPORT int Sms_Connect(const char* server, int enterpriseId, const char* user, const char* password,
                           int timeoutMs, int reserved);
SMS_EXPORT int Sms_Send(const char* mobile, const char* text, int* messageId);
SMS_EXPORT int Sms_DisConnect(void);
SMS_EXPORT int Sms_LastMessageId(char* buffer, int size);

#ifdef __cplusplus
}
#endif
