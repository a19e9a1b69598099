// Engine tests.
