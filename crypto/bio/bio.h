// BIO, the crypto library's byte stream: a source/sink (memory, C stream,
// descriptor, socket, outgoing connection, one half of a pair) or a filter
// (the buffering filter) in front of the next BIO of a chain. Certificate
// and key readers read through BIOs, the TLS engine moves its records
// through them and the printers write text to them.
//
//   BIO* bio = BIO_new(BIO_s_mem());
//   BIO_printf(bio, "%d bytes\n", n);
//   const uint8_t* text;
//   size_t len;
//   BIO_mem_contents(bio, &text, &len);
//   BIO_free(bio);
//
// Reads and writes return a byte count, 0 at end of data or when nothing
// was done, -1 for an error or a wish to retry (the retry flags tell which;
// BIO_should_retry), and -2 for an operation the kind lacks. A callback set
// on a BIO sees every operation before and after it. Failures queue errors
// with library 17.
//
// Only the reference count is shared between threads; a BIO or a chain is
// used by one thread at a time.
#ifndef CRYPTO_BIO_BIO_H_
#define CRYPTO_BIO_BIO_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "crypto/buf/buf.h"
#include "crypto/refcount.h"

extern "C" {

typedef struct bio_st BIO;
typedef struct bio_method_st BIO_METHOD;

// The observer of a BIO, and the function type of BIO_callback_ctrl:
// (bio, operation, buffer or argument, length or command, argument,
// result so far) -> result.
typedef long (*bio_info_cb)(BIO* bio, int oper, const char* argp, int argi, long argl, long ret);

struct bio_method_st {
  int type;  // low byte: kind number; BIO_TYPE_ bits below
  const char* name;
  int (*bwrite)(BIO* bio, const char* data, int len);
  int (*bread)(BIO* bio, char* buf, int len);
  int (*bputs)(BIO* bio, const char* str);
  int (*bgets)(BIO* bio, char* buf, int size);
  long (*ctrl)(BIO* bio, int cmd, long larg, void* parg);
  int (*create)(BIO* bio);  // 1 for success
  int (*destroy)(BIO* bio);
  long (*callback_ctrl)(BIO* bio, int cmd, bio_info_cb fp);
};

struct bio_st {
  const BIO_METHOD* method;
  bio_info_cb callback;
  void* cb_arg;
  int init;          // the kind is ready for I/O
  int shutdown;      // freeing the BIO releases what it wraps; 1 at creation
  int flags;         // BIO_FLAGS_
  int retry_reason;  // BIO_RR_
  // Kind-specific: the descriptor of descriptor, socket and connect BIOs;
  // what an empty memory BIO reads.
  int num;
  CRYPTO_refcount_t references;
  void* ptr;  // kind-specific state
  BIO* next_bio;
  uint64_t num_read;   // bytes returned by successful reads
  uint64_t num_write;  // bytes accepted by successful writes
};

// Kind bits of a method's type.
#define BIO_TYPE_DESCRIPTOR 0x0100
#define BIO_TYPE_FILTER 0x0200
#define BIO_TYPE_SOURCE_SINK 0x0400

#define BIO_TYPE_MEM (1 | BIO_TYPE_SOURCE_SINK)
#define BIO_TYPE_FILE (2 | BIO_TYPE_SOURCE_SINK)
#define BIO_TYPE_FD (4 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_SOCKET (5 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_BUFFER (9 | BIO_TYPE_FILTER)
#define BIO_TYPE_BASE64 (11 | BIO_TYPE_FILTER)
#define BIO_TYPE_CONNECT (12 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR)
#define BIO_TYPE_BIO (19 | BIO_TYPE_SOURCE_SINK)

// Flags. The four low bits are the retry flags.
#define BIO_FLAGS_READ 0x01
#define BIO_FLAGS_WRITE 0x02
#define BIO_FLAGS_IO_SPECIAL 0x04
#define BIO_FLAGS_RWS (BIO_FLAGS_READ | BIO_FLAGS_WRITE | BIO_FLAGS_IO_SPECIAL)
#define BIO_FLAGS_SHOULD_RETRY 0x08
#define BIO_FLAGS_BASE64_NO_NL 0x100
#define BIO_FLAGS_MEM_RDONLY 0x200

// Retry reasons.
#define BIO_RR_CONNECT 0x02

// Callback operations; BIO_CB_RETURN marks the call after the operation.
#define BIO_CB_FREE 0x01
#define BIO_CB_READ 0x02
#define BIO_CB_WRITE 0x03
#define BIO_CB_GETS 0x05
#define BIO_CB_CTRL 0x06
#define BIO_CB_RETURN 0x80

#define BIO_NOCLOSE 0
#define BIO_CLOSE 1

// Generic control commands.
#define BIO_CTRL_RESET 1
#define BIO_CTRL_EOF 2
#define BIO_CTRL_INFO 3
#define BIO_CTRL_GET_CLOSE 8
#define BIO_CTRL_SET_CLOSE 9
#define BIO_CTRL_PENDING 10
#define BIO_CTRL_FLUSH 11
#define BIO_CTRL_WPENDING 13
#define BIO_CTRL_SET_CALLBACK 14
#define BIO_CTRL_GET_CALLBACK 15

// Kind-specific control commands.
#define BIO_C_SET_CONNECT 100
#define BIO_C_DO_STATE_MACHINE 101
#define BIO_C_SET_NBIO 102
#define BIO_C_SET_FD 104
#define BIO_C_GET_FD 105
#define BIO_C_SET_FILE_PTR 106
#define BIO_C_GET_FILE_PTR 107
#define BIO_C_SET_FILENAME 108
#define BIO_C_SET_BUF_MEM 114
#define BIO_C_GET_BUF_MEM_PTR 115
#define BIO_C_SET_BUFF_SIZE 117
#define BIO_C_FILE_SEEK 128
#define BIO_C_SET_BUF_MEM_EOF_RETURN 130
#define BIO_C_FILE_TELL 133
#define BIO_C_GET_WRITE_BUF_SIZE 137
#define BIO_C_GET_WRITE_GUARANTEE 140
#define BIO_C_GET_READ_REQUEST 141
#define BIO_C_SHUTDOWN_WR 142
#define BIO_C_RESET_READ_REQUEST 147

// File modes of BIO_C_SET_FILENAME (with BIO_CLOSE).
#define BIO_FP_READ 0x02
#define BIO_FP_WRITE 0x04
#define BIO_FP_APPEND 0x08

// States of the connect BIO.
#define BIO_CONN_S_BEFORE 0
#define BIO_CONN_S_BLOCKED_CONNECT 1
#define BIO_CONN_S_OK 2

// Reasons of library 17.
#define BIO_R_BAD_FOPEN_MODE 100
#define BIO_R_BROKEN_PIPE 101
#define BIO_R_CONNECT_ERROR 102
#define BIO_R_ERROR_SETTING_NBIO 103
#define BIO_R_INVALID_ARGUMENT 104
#define BIO_R_IN_USE 105
#define BIO_R_KEEPALIVE 106
#define BIO_R_NBIO_CONNECT_ERROR 107
#define BIO_R_NO_HOSTNAME_SPECIFIED 108
#define BIO_R_NO_PORT_SPECIFIED 109
#define BIO_R_NO_SUCH_FILE 110
#define BIO_R_NULL_PARAMETER 111
#define BIO_R_SYS_LIB 112
#define BIO_R_UNABLE_TO_CREATE_SOCKET 113
#define BIO_R_UNINITIALIZED 114
#define BIO_R_UNSUPPORTED_METHOD 115
#define BIO_R_WRITE_TO_READ_ONLY_BIO 116

// Creation and lifetime.
// A new BIO of the kind, or null (malloc failure, or the kind's create
// refused).
BIO* BIO_new(const BIO_METHOD* method);
// Releases one reference of each BIO along the chain from bio, freeing
// those that reach zero; stops at the first that stays alive (0) or whose
// callback refuses (its result). 1 at the end of the chain or for null.
int BIO_free(BIO* bio);
void BIO_vfree(BIO* bio);
void BIO_free_all(BIO* bio);
BIO* BIO_up_ref(BIO* bio);

// I/O.
int BIO_read(BIO* bio, void* buf, int len);
// A line into buf, terminated, at most size - 1 bytes.
int BIO_gets(BIO* bio, char* buf, int size);
int BIO_write(BIO* bio, const void* data, int len);
// BIO_write of the string without its terminator.
int BIO_puts(BIO* bio, const char* str);
int BIO_flush(BIO* bio);

// Control. A kind without a control slot gives -2 (UNSUPPORTED_METHOD).
long BIO_ctrl(BIO* bio, int cmd, long larg, void* parg);
// The pointer the command stores through parg when it returns above 0.
void* BIO_ptr_ctrl(BIO* bio, int cmd, long larg);
// Passes the address of an int holding iarg as parg.
long BIO_int_ctrl(BIO* bio, int cmd, long larg, int iarg);
int BIO_reset(BIO* bio);
size_t BIO_pending(BIO* bio);
size_t BIO_ctrl_pending(BIO* bio);
size_t BIO_wpending(BIO* bio);
int BIO_set_close(BIO* bio, int close_flag);
// A kind without a callback-control slot gives 0 (UNSUPPORTED_METHOD).
long BIO_callback_ctrl(BIO* bio, int cmd, bio_info_cb fp);

// Flags and retry state.
void BIO_set_flags(BIO* bio, int flags);
void BIO_clear_flags(BIO* bio, int flags);
int BIO_test_flags(const BIO* bio, int flags);
int BIO_should_read(const BIO* bio);
int BIO_should_write(const BIO* bio);
int BIO_should_io_special(const BIO* bio);
int BIO_should_retry(const BIO* bio);
int BIO_get_retry_flags(const BIO* bio);
void BIO_clear_retry_flags(BIO* bio);
void BIO_set_retry_read(BIO* bio);
void BIO_set_retry_write(BIO* bio);
int BIO_get_retry_reason(const BIO* bio);
// Replaces the retry state of bio by that of its next BIO.
void BIO_copy_next_retry(BIO* bio);

// Chains.
// Appends appended after the last BIO of bio's chain; returns bio.
BIO* BIO_push(BIO* bio, BIO* appended);
// Detaches and returns the next BIO.
BIO* BIO_pop(BIO* bio);
BIO* BIO_next(BIO* bio);
// The first BIO of the chain whose type is type; a type whose low byte is
// zero matches any BIO sharing one of its kind bits.
BIO* BIO_find_type(BIO* bio, int type);
int BIO_method_type(const BIO* bio);

// Callbacks and counters.
void BIO_set_callback(BIO* bio, bio_info_cb callback);
void BIO_set_callback_arg(BIO* bio, void* arg);
void* BIO_get_callback_arg(const BIO* bio);
uint64_t BIO_number_read(const BIO* bio);
uint64_t BIO_number_written(const BIO* bio);

// Utilities.
// min(indent, max_indent) spaces: 1, or 0 when a write fails.
int BIO_indent(BIO* bio, unsigned indent, unsigned max_indent);
// Drain the thread's error queue into bio, a line per record.
void BIO_print_errors(BIO* bio);
void ERR_print_errors(BIO* bio);
// Reads one DER or BER element, header included, into a new heap block of
// at most max_len bytes. An indefinite-length element takes the rest of the
// stream, which must end before max_len bytes.
int BIO_read_asn1(BIO* bio, uint8_t** out, size_t* out_len, size_t max_len);
// Rows of 16 bytes: offset, hex bytes and the printable characters.
int BIO_hexdump(BIO* bio, const uint8_t* data, size_t len, unsigned indent);
// The formatted text in one write; its result, or -1.
int BIO_printf(BIO* bio, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Memory BIO: a growable buffer, or read-only caller memory.
const BIO_METHOD* BIO_s_mem(void);
// A read-only BIO over len bytes of buf (strlen(buf) for a negative len);
// it reads 0 at the end. Null buf with non-zero len: NULL_PARAMETER.
BIO* BIO_new_mem_buf(const void* buf, int len);
// The unread bytes of a memory BIO: 1, or 0 for another kind.
int BIO_mem_contents(const BIO* bio, const uint8_t** out_contents, size_t* out_len);
long BIO_get_mem_data(BIO* bio, char** contents);
int BIO_get_mem_ptr(BIO* bio, BUF_MEM** out);
// Adopts b; the BIO owns it when take_ownership is non-zero.
int BIO_set_mem_buf(BIO* bio, BUF_MEM* b, int take_ownership);
// What an empty memory BIO reads: -1 (with retry) by default, 0 for end.
int BIO_set_mem_eof_return(BIO* bio, int eof_value);

// Base64 filter: encodes what is written through it (64-character lines,
// or none with BIO_FLAGS_BASE64_NO_NL; complete only after BIO_flush) and
// decodes what is read through it, skipping leading lines that are not
// Base64.
const BIO_METHOD* BIO_f_base64(void);

// Buffering filter: batches reads and writes through 4096-byte buffers.
const BIO_METHOD* BIO_f_buffer(void);
int BIO_set_read_buffer_size(BIO* bio, int size);
int BIO_set_write_buffer_size(BIO* bio, int size);

// BIO pair: two halves joined by a ring buffer per direction, 17,408 bytes
// unless given. Buffer 1 is what the first half writes and the second
// reads. An external buffer must come with its length. On failure both
// outputs are null.
int BIO_new_bio_pair(BIO** out1, size_t writebuf1_len, BIO** out2, size_t writebuf2_len);
int BIO_new_bio_pair_external_buf(BIO** out1, size_t writebuf1_len, uint8_t* ext_writebuf1,
                                  BIO** out2, size_t writebuf2_len, uint8_t* ext_writebuf2);
// How many bytes the peer last asked for while this half's buffer was
// empty.
size_t BIO_ctrl_get_read_request(BIO* bio);
// Free space of this half's buffer.
size_t BIO_ctrl_get_write_guarantee(BIO* bio);
// No more writes: the peer reads end of data once the buffer drains.
int BIO_shutdown_wr(BIO* bio);
// Zero-copy: lends a contiguous region of the ring (the peer's buffer for
// reading, this half's own for writing) until the matching done call.
int BIO_zero_copy_get_read_buf(BIO* bio, uint8_t** out_read_buf, size_t* out_buf_offset,
                               size_t* out_available_bytes);
int BIO_zero_copy_get_read_buf_done(BIO* bio, size_t bytes_read);
int BIO_zero_copy_get_write_buf(BIO* bio, uint8_t** out_write_buf, size_t* out_buf_offset,
                                size_t* out_available_bytes);
int BIO_zero_copy_get_write_buf_done(BIO* bio, size_t bytes_written);

// Descriptor, C stream, socket and connect BIOs.
const BIO_METHOD* BIO_s_fd(void);
const BIO_METHOD* BIO_s_file(void);
const BIO_METHOD* BIO_s_socket(void);
const BIO_METHOD* BIO_s_connect(void);
BIO* BIO_new_fd(int fd, int close_flag);
BIO* BIO_new_socket(int fd, int close_flag);
int BIO_set_fd(BIO* bio, int fd, int close_flag);
// The descriptor, also through out_fd when non-null; -1 before one is set.
int BIO_get_fd(BIO* bio, int* out_fd);
// Opens filename with fopen's mode: NO_SUCH_FILE or SYS_LIB on failure.
BIO* BIO_new_file(const char* filename, const char* mode);
BIO* BIO_new_fp(FILE* stream, int close_flag);
int BIO_set_fp(BIO* bio, FILE* file, int close_flag);
int BIO_get_fp(BIO* bio, FILE** out_file);
int BIO_read_filename(BIO* bio, const char* filename);
int BIO_write_filename(BIO* bio, const char* filename);
int BIO_append_filename(BIO* bio, const char* filename);
int BIO_rw_filename(BIO* bio, const char* filename);
// A client BIO for "host", "host:port" or "[v6 address]:port"; it
// resolves and connects at its first read, write or BIO_do_connect.
BIO* BIO_new_connect(const char* host_and_optional_port);
int BIO_set_conn_hostname(BIO* bio, const char* host_and_optional_port);
int BIO_set_conn_port(BIO* bio, const char* port_str);
// Makes the connect BIO's socket non-blocking before it connects; then
// BIO_C_DO_STATE_MACHINE gives -1 with retry reason BIO_RR_CONNECT while
// the connection is pending, and 1 once it is made.
int BIO_set_nbio(BIO* bio, int on);

}  // extern "C"

#endif  // CRYPTO_BIO_BIO_H_
