// Removed once the first module adds its sources.
