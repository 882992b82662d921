// Placeholder: filled in by the acting work.
