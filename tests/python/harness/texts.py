"""The programs' texts as bytes: the line end, code page 866, and bytes shown
readably in a failure message."""

CRLF = b"\r\n"


def cp866(text):
    """The code page 866 bytes of a text, as the programs write it."""
    return text.encode("cp866")


def show(data):
    """Bytes for a failure message: repr plus the cp866 reading."""
    try:
        readable = data.decode("cp866")
    except Exception:  # noqa: BLE001 - only for display
        readable = "?"
    return f"{data!r}\n      as cp866: {readable!r}"
