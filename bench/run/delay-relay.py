#!/usr/bin/env python3
"""A loopback TCP relay that delays every byte by a fixed one-way time in each direction, so that a
connection through it has the given round trip. Used by the round-trip benchmark.

Usage: delay-relay.py RTT_MS LISTEN_PORT:TARGET_PORT [LISTEN_PORT:TARGET_PORT ...]
Prints "ready" once every port listens. Ports of 0 pick free ones; the chosen pairs are printed
as "relay LISTEN TARGET". Counts accepted connections and prints "connections N" on SIGTERM.
"""
import asyncio
import signal
import socket
import sys
import time

connections = 0


async def pump(reader, writer, delay, first_extra=0.0):
    queue = asyncio.Queue()

    async def deliver():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        try:
            writer.write_eof()
        except (OSError, RuntimeError):
            pass

    task = asyncio.create_task(deliver())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            queue.put_nowait((time.monotonic() + delay + first_extra, data))
            first_extra = 0.0
    except (ConnectionError, OSError):
        pass
    queue.put_nowait((0, None))
    try:
        await task
    except (ConnectionError, OSError):
        pass


async def handle(client_reader, client_writer, target_port, delay):
    global connections
    connections += 1
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
    except OSError:
        client_writer.close()
        return
    for w in (client_writer, server_writer):
        sock = w.get_extra_info("socket")
        if sock is not None:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    # The relay accepts at once; the client's first bytes wait one more round trip, the time a real
    # TCP handshake over such a link would have taken.
    await asyncio.gather(pump(client_reader, server_writer, delay, 2 * delay),
                         pump(server_reader, client_writer, delay))
    for w in (client_writer, server_writer):
        try:
            w.close()
        except OSError:
            pass


async def main():
    rtt = float(sys.argv[1]) / 1000.0
    delay = rtt / 2
    servers = []
    for pair in sys.argv[2:]:
        listen, target = (int(p) for p in pair.split(":"))
        server = await asyncio.start_server(
            lambda r, w, t=target: handle(r, w, t, delay), "127.0.0.1", listen)
        servers.append(server)
        print("relay", server.sockets[0].getsockname()[1], target, flush=True)
    print("ready", flush=True)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.add_signal_handler(signal.SIGINT, stop.set)
    await stop.wait()
    print("connections", connections, flush=True)


asyncio.run(main())
