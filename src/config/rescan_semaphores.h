#pragma once
// The empty files that tell a mailer ("Mailer" setting) to read the netmail directory again.
#include <cstdint>
#include <string>

// Created in dir (the semaphore directory); nothing for Binkley-style mailers, which have none.
void createRescanSemaphores(const std::string& dir, uint16_t mailer);
