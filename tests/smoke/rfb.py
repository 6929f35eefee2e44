"""A small VNC client (RFB 3.8, no security) that only sends input: pointer and key events
(desktop.Gestures makes clicks and drags of them).

The server (wayvnc) turns them into a virtual pointer and keyboard of the compositor's seat, so
the program under test sees them as a real mouse and keyboard.
"""
import socket
import struct
import time

KEY_ESCAPE = 0xFF1B
BUTTON_LEFT = 1


class RfbInput:
    def __init__(self, host, port, timeout=10):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        version = self._read(12)
        if not version.startswith(b"RFB 003."):
            raise RuntimeError(f"not an RFB server: {version!r}")
        self.sock.sendall(b"RFB 003.008\n")
        count = self._read(1)[0]
        if count == 0:  # the server refuses; a reason follows
            length = struct.unpack(">I", self._read(4))[0]
            raise RuntimeError(self._read(length).decode(errors="replace"))
        if 1 not in self._read(count):
            raise RuntimeError("the server wants a password or encryption")
        self.sock.sendall(bytes([1]))  # security type None
        if struct.unpack(">I", self._read(4))[0] != 0:
            raise RuntimeError("security handshake failed")
        self.sock.sendall(bytes([1]))  # ClientInit: share the desktop
        self.width, self.height = struct.unpack(">HH", self._read(4))
        self._read(16)  # pixel format
        self._read(struct.unpack(">I", self._read(4))[0])  # desktop name
        self.buttons = 0
        self.at = (0, 0)

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise RuntimeError("the VNC server closed the connection")
            data += chunk
        return data

    def _pointer(self, x, y):
        self.at = (x, y)
        self.sock.sendall(struct.pack(">BBHH", 5, self.buttons, x, y))
        time.sleep(0.03)

    def move(self, x, y):
        self._pointer(x, y)

    def press(self, button=BUTTON_LEFT):
        self.buttons |= button
        self._pointer(*self.at)

    def release(self, button=BUTTON_LEFT):
        self.buttons &= ~button
        self._pointer(*self.at)

    def key(self, keysym):
        self.sock.sendall(struct.pack(">BBxxI", 4, 1, keysym))
        time.sleep(0.03)
        self.sock.sendall(struct.pack(">BBxxI", 4, 0, keysym))
        time.sleep(0.03)

    def close(self):
        self.sock.close()
