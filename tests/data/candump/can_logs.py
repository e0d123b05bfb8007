"""CAN logs written and read by the Python CAN library, for the dump import tests.

  can_logs.py write FOLDER COUNT   writes, from COUNT generated messages:
      direction.log  the library's log writer (lines end in a direction word R/T)
      compact.log    the same lines without the direction word, as `candump -l` writes them
      library.asc    the library's ASC trace writer (another format)
      library.csv    the library's CSV writer (another format)
  can_logs.py read FILE...         prints one JSON object: for each file, the messages the
      library's log reader reads from it, in file order.
"""

import json
import random
import sys

import can

FD_LENGTHS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64]


def messages(count):
    rnd = random.Random(20240615)
    t = 1702566000.0
    for i in range(count):
        t += rnd.choice([0.000125, 0.0005, 0.001, 0.25, 1.5])
        channel = rnd.choice(["can0", "can1", "vcan12"])
        kind = rnd.random()
        extended = rnd.random() < 0.4
        ident = rnd.randrange(0x20000000 if extended else 0x800)
        is_rx = rnd.random() < 0.7
        if kind < 0.06:
            yield can.Message(timestamp=t, channel=channel, is_error_frame=True)
        elif kind < 0.14:
            yield can.Message(timestamp=t, channel=channel, arbitration_id=ident, is_extended_id=extended,
                              is_remote_frame=True, dlc=rnd.randrange(9), is_rx=is_rx)
        elif kind < 0.40:
            length = rnd.choice(FD_LENGTHS)
            yield can.Message(timestamp=t, channel=channel, arbitration_id=ident, is_extended_id=extended,
                              is_fd=True, bitrate_switch=rnd.random() < 0.5,
                              error_state_indicator=rnd.random() < 0.2,
                              data=bytes(rnd.randrange(256) for _ in range(length)), is_rx=is_rx)
        else:
            length = rnd.randrange(9)
            yield can.Message(timestamp=t, channel=channel, arbitration_id=ident, is_extended_id=extended,
                              data=bytes(rnd.randrange(256) for _ in range(length)), is_rx=is_rx)


def write(folder, count):
    msgs = list(messages(count))
    with can.CanutilsLogWriter(f"{folder}/direction.log") as writer:
        for m in msgs:
            writer.on_message_received(m)
    with open(f"{folder}/direction.log") as source, open(f"{folder}/compact.log", "w") as compact:
        for line in source:
            line = line.rstrip("\n")
            if line.endswith((" R", " T")):
                line = line[:-2]
            compact.write(line + "\n")
    for name, kind in (("library.asc", can.ASCWriter), ("library.csv", can.CSVWriter)):
        with kind(f"{folder}/{name}") as writer:
            for m in msgs:
                if kind is can.ASCWriter and m.is_fd:
                    continue  # the trace writer of this library version knows classic frames only
                writer.on_message_received(m)


def read(paths):
    out = {}
    for path in paths:
        rows = []
        for m in can.CanutilsLogReader(path):
            rows.append({
                "time": m.timestamp,
                "channel": m.channel if m.channel is not None else "",
                "id": m.arbitration_id,
                "extended": m.is_extended_id,
                "fd": m.is_fd,
                "brs": m.bitrate_switch,
                "remote": m.is_remote_frame,
                "error": m.is_error_frame,
                "data": bytes(m.data or b"").hex().upper(),
            })
        out[path] = rows
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1] == "read":
        read(sys.argv[2:])
    else:
        sys.exit("usage: can_logs.py write FOLDER COUNT | read FILE...")
