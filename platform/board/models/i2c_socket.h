// Device nodes of an I2C bus whose writes and reads reach a model natively: the caller gets one
// end of a SOCK_SEQPACKET pair, so every write() is one message that the model takes on its
// own thread (or at the next ioctl or close, so that a change of slave address never overtakes
// a write), and every reply the model sends is what the next read() returns (a read shorter
// than the reply drops its rest).
#pragma once

#include <cstddef>
#include <cstdint>

struct i2c_socket_ops {
  // One write() of the caller, with the slave address selected at that time; reply_fd is the
  // model's end (send one message to answer a later read()).
  void (*write)(uint16_t slave, const uint8_t* data, size_t len, int reply_fd);
};

// Opens a node: the caller's descriptor, or -1 with errno.
int i2c_socket_open(const i2c_socket_ops* ops);
// Takes every pending write of fd; then runs fn with the descriptor's slave address under the
// node's lock (fn may change it). -1 with EBADF when fd is not such a node.
int i2c_socket_with_slave(int fd, int (*fn)(uint16_t* slave, void* ctx), void* ctx);
// Takes the pending writes and ends the model's side of fd.
void i2c_socket_close(int fd);
