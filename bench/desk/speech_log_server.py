"""A speech server for Orca that writes down what Orca would speak instead of sounding it.

Orca imports the module its settings name as speechServerFactory (bench/desk/orca_speech.sh
writes those settings and puts this folder on PYTHONPATH). Each utterance becomes a line
"TIME<TAB>TEXT" in the file named by HVX_SPEECH_LOG, written at once: TIME is the clock of
date +%s.%N, TEXT the utterance on one line. A key Orca echoes is written as "[key] NAME", a
character as "[char] C". Nothing reaches a sound device, so speech-dispatcher, which waits for one,
is never started.
"""
import os
import time

from gi.repository import GLib
from orca import speechserver


class SpeechServer(speechserver.SpeechServer):
    _server = None

    @staticmethod
    def getFactoryName():
        return "Speech log"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._server is None:
            SpeechServer._server = SpeechServer()
        return SpeechServer._server

    @staticmethod
    def shutdownActiveServers():
        if SpeechServer._server is not None:
            SpeechServer._server.shutdown()

    def __init__(self):
        super().__init__()
        self._out = open(os.environ["HVX_SPEECH_LOG"], "a", buffering=1)

    def _write(self, text):
        text = " ".join(str(text).split())
        if text:
            self._out.write(f"{time.time():.6f}\t{text}\n")
            self._out.flush()

    def getInfo(self):
        return ["Speech log", "log"]

    def getVoiceFamilies(self):
        return []

    def speak(self, text=None, acss=None, interrupt=True):
        if text:
            self._write(text)

    def speakCharacter(self, character, acss=None):
        self._write(f"[char] {character}")

    def speakKeyEvent(self, event, acss=None):
        self._write(f"[key] {event.getKeyName()}")

    def sayAll(self, utteranceIterator, progressCallback):
        # One utterance each time Orca's loop is idle, each told as spoken whole, as a synthesizer
        # tells its progress.
        def next_utterance():
            try:
                context, _ = next(utteranceIterator)
            except StopIteration:
                return False
            self._write(context.utterance)
            context.currentOffset = context.endOffset
            context.currentEndOffset = None
            progressCallback(context.copy(), speechserver.SayAllContext.COMPLETED)
            return True

        GLib.idle_add(next_utterance)

    def shutdown(self):
        if not self._out.closed:
            self._out.close()
        SpeechServer._server = None
