"""What the with_*.py scripts share: a counterpart (the emulator or a stand-in) started as a
process that announces its ports on its standard output, a test program run beside it, and the
counterpart stopped when the program ends.
"""
import os
import subprocess
import sys


def start(arguments, last, required, failure):
    """Starts `arguments` and reads its announcement lines ("WORD value") up to the one of word
    `last`. Returns the process and the values by word; exits with `failure` when a word of
    `required` was not announced."""
    process = subprocess.Popen(arguments, stdout=subprocess.PIPE, text=True)
    announced = {}
    for line in process.stdout:
        word, _, value = line.partition(' ')
        if value.split():
            announced[word] = value.split()[0]
        if word == last:
            break
    if any(word not in announced for word in required):
        process.kill()
        process.wait()
        sys.exit(failure)
    return process, announced


def stop(process):
    """Asks the process to end; kills it when it has not within 10 s."""
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_beside(process, command, environment):
    """Runs `command` with `environment` added to ours, stops `process` after it and returns the
    command's exit code."""
    try:
        return subprocess.call(command, env=dict(os.environ, **environment))
    finally:
        stop(process)
